/*
 * Checks a manifest against the authority's first rejection rules before it is sent. Posicoes cuts
 * fixed fields out of the access key held in infMDFe.Id. ChaveConfereComDocumento rebuilds each
 * field from the document and compares the pairs. FalhasRegrasdeNegociosMDFe runs every rule
 * through one lambda that appends the message of each failure, so all failures are reported
 * together instead of stopping at the first.
 */
#include "engine/RegrasNegocioMDFe.h"

#include "engine/Configuracoes.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/TextoXml.h"

namespace varmet::engine {

namespace {

// Characters pos..pos+n-1 of the text (pos from 1); shorter or empty past its end.
std::string Posicoes(const std::string& texto, std::size_t pos, std::size_t n) {
    // For pos 0 the subtraction wraps to the largest size_t, fails the test and gives an empty
    // string. Example: with Id "MDFe35…", pos 5 and n 2 give "35".
    return pos - 1 < texto.size() ? texto.substr(pos - 1, n) : std::string();
}

// Whether infMDFe.Id ("MDFe" + key) carries the document's own parts, position by position.
bool ChaveConfereComDocumento(const mdfe::TMDFe& m) {
    const std::string& id = m.infMDFe.Id;
    const auto& ide = m.Ide;
    // Each pair holds the text cut from the key and the text rebuilt from the document. Offsets
    // are 1-based in Id, so position 5 is the first key character after the four-letter "MDFe"
    // prefix.
    const std::string partes[][2] = {
        {Posicoes(id, 5, 2), mdfe::ZeroPadded(ide.cUF, 2)},
        {Posicoes(id, 7, 2), ide.dhEmi.format("yy")},
        {Posicoes(id, 9, 2), ide.dhEmi.format("mm")},
        // An alphanumeric CNPJ keeps its letters in the key.
        {Posicoes(id, 11, 14), mdfe::PadLeft(mdfe::DigitsAndLetters(m.emit.CNPJCPF), 14, '0')},
        {Posicoes(id, 25, 2), ide.modelo},
        {Posicoes(id, 27, 3), mdfe::ZeroPadded(ide.serie, 3)},
        {Posicoes(id, 30, 9), mdfe::ZeroPadded(ide.nMDF, 9)},
        {Posicoes(id, 39, 1), mdfe::ToCode(ide.tpEmis)},
        {Posicoes(id, 40, 8), mdfe::ZeroPadded(ide.cMDF, 8)},
    };
    // Returns false at the first differing pair. The last field compared ends at position 47, so
    // the key's final character, at position 48, takes no part in the check.
    for (const auto& [naChave, noDocumento] : partes) {
        if (naChave != noDocumento) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string FalhasRegrasdeNegociosMDFe(const mdfe::TMDFe& m, const TWebServicesConf& ws) {
    std::string erros;
    // Every rule runs regardless of earlier failures, and the lambda only appends when its
    // condition holds.
    auto regra = [&](bool falhou, const char* mensagem) {
        if (falhou) {
            erros += mensagem;
            erros += "\r\n";
        }
    };
    // The municipality code's first two digits are the state code, which rule 226 compares with
    // the configured service's state code; e.g. cMun 4106902 gives "41".
    const std::string cMun = std::to_string(m.emit.enderEmit.cMun);

    regra(!mdfe::IsValidKeyCode(m.Ide.cMDF, m.Ide.nMDF), "897-Rejeição: Código numérico em formato inválido ");
    regra(ws.Ambiente != m.Ide.tpAmb, "252-Rejeição: Tipo do ambiente do MDF-e difere do ambiente do Web Service");
    regra(cMun.substr(0, 2) != std::to_string(ws.UFCodigo()),
          "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    regra(m.emit.enderEmit.UF != ws.UF(), "247-Rejeição: Sigla da UF do Emitente difere da UF do Web Service");
    regra(!ChaveConfereComDocumento(m),
          "227-Rejeição: Chave de Acesso do Campo Id difere da concatenação dos campos correspondentes");
    // The comparison is between strings, which orders like the numbers only because the field is
    // two digits. An Id too short for position 7 gives an empty string, which is also below "12"
    // and so fails this rule.
    regra(Posicoes(m.infMDFe.Id, 7, 2) < "12", "666-Rejeição: Ano da chave de acesso é inferior a 2012");
    const auto& dono = m.rodo.veicTracao.prop.CNPJCPF;
    // Rule 458 applies only to layout 3 or later, an own-cargo issuer and the road modal with a
    // carrier type given, and then only when the tractor's owner is absent or is the issuer
    // itself.
    regra(m.infMDFe.versao >= 3 && m.Ide.tpTransp != mdfe::TTransportadorMDFe::ttNenhum &&
              m.Ide.tpEmit == mdfe::TTpEmitenteMDFe::teTranspCargaPropria &&
              m.Ide.modal == mdfe::TModalMDFe::moRodoviario && (dono.empty() || dono == m.emit.CNPJCPF),
          "458-Rejeição: Tipo de transportador (tpTransp) não deve ser preenchido");
    return erros;
}

} // namespace varmet::engine
