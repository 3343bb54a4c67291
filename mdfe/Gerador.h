#pragma once

// Text-based XML generator: appends groups and fields to a buffer, formatting each value by its
// field kind and checking lengths and occurrences. Problems never stop the generation: each one
// becomes an alert line built from a configurable template.

#include "mdfe/TiposCampo.h"
#include "mdfe/Valor.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varmet::mdfe {

// Options of the generator.
class TGeradorOpcoes {
public:
    char DecimalChar = '.';
    bool SomenteValidar = false;        // check and collect alerts only, write nothing
    bool IdentarXML = false;            // indent and put each element on its own line
    bool RetirarEspacos = true;         // collapse runs of spaces in text fields
    bool RetirarAcentos = true;         // replace accented letters in text fields
    int TamanhoIdentacao = 3;           // spaces per indentation level
    bool SuprimirDecimais = false;      // write integral decimal values without decimals
    bool TagVaziaNoFormatoResumido = true; // <tag/> instead of <tag></tag>
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    std::string QuebraLinha;            // replaces line breaks inside text fields
};

enum class TpcnFormatoGravacao { fgXML, fgTXT };

class TGerador {
public:
    std::string ArquivoFormatoXML;
    std::string ArquivoFormatoTXT;             // stays empty (no TXT layout is used)
    std::vector<std::string> LayoutArquivoTXT; // stays empty
    std::vector<std::string> ListaDeAlertas;
    std::string IDNivel;                       // upper-cased ID of the last group written
    TGeradorOpcoes Opcoes;
    std::string Prefixo;                       // namespace prefix put before every tag name

    // Opens ("ide") or closes ("/ide") a group; the text may carry attributes. With Identar
    // false the group does not change the indentation level (used for the XML declaration).
    void wGrupo(std::string_view TAG, std::string_view ID = {}, bool Identar = true);

    // Writes one field. ocorrencias: 1 mandatory, 0 optional, negative skips the field.
    void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const Valor& valor, std::string_view Descricao = {},
                bool ParseTextoXML = true, std::string_view Atributo = {});

    // CNPJ (12 or more characters, or none) or CPF (1 to 11 digits) under its own tag.
    void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio = true);
    void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio = true);

    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                 std::string_view Alerta);
    void wTexto(std::string_view Texto);

    // Sets IDNivel (what remains of the TXT layout facility).
    void gtNivel(std::string_view ID);

    // Writes ArquivoFormatoXML or ArquivoFormatoTXT to a file (through a temporary file, so a
    // failure leaves no half-written file). False when it cannot be written.
    bool SalvarArquivo(const std::filesystem::path& CaminhoArquivo,
                       TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML) const;

    // Group-text prefixes kept out of the alert path, and groups that do not indent, each list
    // written as "|prefix1|prefix2|".
    void setGruposForaDoCaminho(std::string_view lista) { foraDoCaminho_ = lista; }
    void setGruposSemIdentacao(std::string_view lista) { semIdentacao_ = lista; }
    // "<" + name + ">" of each open group, outermost first (the %TAGNIVEL% of alerts).
    const std::string& CaminhoGrupos() const { return caminho_; }
    int NivelIdentacao() const { return nivel_; }

    // The generator's state at one point of a generation (text and alerts written so far, open
    // groups, indentation), to write again from there.
    struct Posicao {
        std::size_t tamanho = 0;
        std::size_t alertas = 0;
        std::string caminho;
        std::string idNivel;
        int nivel = 0;
    };
    Posicao PosicaoAtual() const;
    // Back to a point of the generation still in ArquivoFormatoXML: what was written and
    // alerted after it is dropped.
    void VoltarPara(const Posicao& posicao);

private:
    void indent();
    void endLine();
    void emptyElement(std::string_view tag, std::string_view atributo);

    std::string caminho_;
    std::string foraDoCaminho_;
    std::string semIdentacao_;
    int nivel_ = 0;
    std::string tagBuf_;
    std::string textoBuf_;
};

} // namespace varmet::mdfe
