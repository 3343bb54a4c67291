#pragma once

// Text-based XML reader: cuts groups out of the document with substring searches and reads
// typed fields from the group cut last. Absent fields read as empty, 0 or the zero date-time;
// nothing is read outside the text. The searches for group tags are answered from an index of
// the document's tags (IndiceMarcas.h), built at the first cut: cutting an item of a long list,
// or looking for a group the document lacks, costs a look-up, not a pass over the text.

#include "mdfe/IndiceMarcas.h"
#include "mdfe/TiposCampo.h"
#include "mdfe/Valor.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace varmet::mdfe {

class TLeitor {
public:
    static constexpr int kNiveis = 11;

    TLeitor();

    // The whole document, as TextoParaLeitura (MarcacaoXml.h) writes it: comments and
    // processing instructions gone, CDATA as escaped text, each tag in one spelling. Setting it
    // throws ErroMDFe for a document type declaration; it also makes it level 0 again.
    const std::string& Arquivo() const { return *arquivo_; }
    void setArquivo(std::string_view arquivo);
    // Sets Arquivo to a text already in the reading form (Arquivo itself, or an element cut from
    // it), without writing it again.
    void setArquivoEmFormaDeLeitura(std::string arquivo);
    // Level 0 becomes a part of Arquivo (an element cut from it), without a copy when the view
    // lies inside Arquivo; RestaurarArquivo makes the whole Arquivo level 0 again.
    void LimitarArquivo(std::string_view parte);
    void RestaurarArquivo();
    // The group cut last; fields are read from it. The views returned by the reader stay valid
    // until the next call that changes the group or level they show.
    std::string_view Grupo() const { return grupo_; }
    void setGrupo(std::string grupo);
    // Grupo := level 0, without a copy.
    void setGrupoDoArquivo();
    // Level 0 is the document; levels 1 to 10 hold nested groups.
    std::string_view Nivel(int nivel) const;

    // Loads Arquivo (the levels are kept) and returns true. Throws ErroMDFe when the file cannot
    // be read (not found, a folder, over kTamanhoMaximoArquivo) and as setArquivo does.
    bool CarregarArquivo(const std::filesystem::path& CaminhoArquivo);
    bool CarregarArquivo(std::istream& Stream);

    // Cuts the `item`-th group from "<TagInicio" to "</TagFim>" out of the text at level
    // nivel - 1 and keeps it at level `nivel` and in Grupo. Empty (and Grupo emptied, the levels
    // untouched) when there is no such group. Tag names match with their letter case.
    std::string_view rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {},
                             int item = 1);

    // Reads a field of Grupo (tag names without regard to letter case). The field counts as
    // absent when "<TAGparada>" comes before it. Throws ErroMDFe for the kinds that cannot be
    // read (tcBoolStr, tcStrOrig, tcNumStr) and for malformed dates and times.
    Valor rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
    // Typed shorthands of rCampo.
    std::string rTexto(std::string_view TAG, std::string_view TAGparada = {});
    std::int64_t rInteiro(std::string_view TAG, std::string_view TAGparada = {});

    // "CNPJ", or "CPF" when that is empty.
    std::string rCampoCNPJCPF(std::string_view TAGparada = {});
    // Value of an attribute of Grupo (searched from `Tag` when the first match lies before it).
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});

    // 1-based position of the last occurrence of SubStr in S; 0 when none.
    static std::size_t PosLast(std::string_view SubStr, std::string_view S);

private:
    // Texts are views into documents the reader shares: a level or Grupo keeps the document
    // it was cut from alive, so loading another document leaves them as they were.
    using Dono = std::shared_ptr<const std::string>;

    void grupoVazio();
    void novoNivel0(std::string_view texto, Dono dono);
    std::string_view conteudo(std::string_view TAG, std::string_view TAGparada);
    // s.find(agulha, de) for a text s that lies in dono's document, answered from the
    // document's tag index where the needle allows.
    std::size_t buscar(const Dono& dono, std::string_view s, std::string_view agulha, std::size_t de = 0);
    const IndiceMarcas& indice(const Dono& dono);

    Dono arquivo_;
    std::array<std::string_view, kNiveis> niveis_{};
    std::array<Dono, kNiveis> donos_{};
    // Each change of a level's text gets a new generation number (see the skip cache).
    std::array<std::uint64_t, kNiveis> geracao_{};
    std::uint64_t proximaGeracao_ = 1;
    std::string_view grupo_;
    Dono grupoDono_;

    // Where the last call with the same source level, source text and end tag stopped skipping
    // groups: reading a list item after item then costs no more than reading it once.
    struct Salto {
        std::uint64_t geracao = 0;
        std::string tagFim;
        int saltados = 0;
        std::size_t posicao = 0;
    };
    std::array<Salto, kNiveis> saltos_;
    std::string agulha_;

    // The tag indexes of the documents searched last, most recent first (an index holds views
    // into its document, which it does not keep alive).
    struct Indexado {
        std::weak_ptr<const std::string> dono;
        std::shared_ptr<const IndiceMarcas> indice;
    };
    std::array<Indexado, 2> indices_;
};

} // namespace varmet::mdfe
