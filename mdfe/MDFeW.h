#pragma once

// Writer of the MDF-e XML (layouts 1.00 and 3.00) from a TMDFe: builds the access key, writes
// every group through the generator so that lengths, occurrences and codes are checked on the
// way, and collects each problem as an alert instead of stopping.

#include "mdfe/Gerador.h"
#include "mdfe/MDFe.h"
#include "mdfe/TabelaMunicipios.h"
#include "mdfe/TiposCampo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varmet::mdfe {

class TMDFeW {
public:
    // The writer's own options (distinct from the generator's options of the same name).
    class TGeradorOpcoes {
    public:
        bool NormatizarMunicipios = false; // complete the issuer's municipality from a table
        TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
        std::string PathArquivoMunicipios; // folder of the municipality table
        bool ValidarInscricoes() const { return false; }
        bool ValidarListaServicos() const { return false; }
    };

    explicit TMDFeW(TMDFe& mdfe);

    mdfe::TGerador Gerador;
    TMDFe& MDFe; // not owned
    TGeradorOpcoes Opcoes;
    TVersaoMDFe VersaoDF = TVersaoMDFe::ve300;
    int IdCSRT = 0;
    std::string CSRT; // secret of the technical responsible; never written out as such
    // Base64 of the SHA-1 digest of a text, for hashCSRT. The engine supplies its crypto
    // library's; without it a CSRT cannot be used and the writer raises an alert.
    std::function<std::string(const std::string&)> HashSha1Base64;

    // Municipality table used when Opcoes.NormatizarMunicipios is on. When none is given, the
    // IBGE table (municipios.csv) in Opcoes.PathArquivoMunicipios is read on first use.
    std::shared_ptr<const ConsultaMunicipios> Municipios;

    // Writes the whole document into Gerador.ArquivoFormatoXML (no XML declaration) and stores
    // infMDFe.Id, Ide.cDV and Ide.cMDF in the model. True when no alert was raised. Throws when
    // Ide.modelo or the emission form is not a number.
    bool GerarXml();
    // Writes again, over the text of the last GerarXml, only what follows infMDFe (infMDFeSupl,
    // Signature and the end of the document) from the document's current values: the text a
    // whole new generation gives when nothing written inside infMDFe changed since. Without an
    // earlier generation it is GerarXml.
    bool GerarXmlAposInfMDFe();

    // The 44-character access key of the last generation.
    const std::string& ChaveAcesso() const { return chave_; }

private:
    // infMDFeSupl, Signature and the end of the document.
    bool gerarAposInfMDFe();
    bool v3() const { return VersaoDF == TVersaoMDFe::ve300; }
    void alertaOcorrencias(std::string_view id, std::string_view tag, int maximo,
                           std::string_view descricao = {});
    std::string dataHoraComFuso(DateTime valor) const;

    void gerarIde();
    void gerarEmit();
    void gerarInfModal();
    void gerarRodo();
    void gerarInfANTT();
    void gerarValePed(const TvalePed& valePed);
    void gerarInfPag(const TinfPagCollectionItem& pag);
    void gerarVeicTracao();
    void gerarVeicReboque();
    void gerarProp(const Tprop& prop, bool reboque);
    void gerarAereo();
    void gerarAquav();
    void gerarFerrov();
    void gerarInfDoc();
    void gerarChave(std::string_view id, std::string_view tag, std::string_view chave,
                    std::string_view descricao);
    void gerarUnidadesTransporte(const TinfUnidTranspCTeCollection& unidades);
    void gerarPerigosos(const TPeriCTeCollection& peri, std::string_view idContagem);
    void gerarPrestacaoParcial(const TinfCTeCollectionItem& cte);
    void gerarSeg();
    void gerarProdPred();
    void gerarTot();
    void gerarLacres();
    void gerarAutXML();
    void gerarInfAdic();
    void gerarInfRespTec();
    void gerarInfMDFeSupl();
    void gerarAssinatura();

    std::string chave_;
    // Where the last generation closed infMDFe.
    std::optional<TGerador::Posicao> aposInfMDFe_;
    std::shared_ptr<const ConsultaMunicipios> tabelaArquivo_;
    std::string pastaTabela_;
};

} // namespace varmet::mdfe
