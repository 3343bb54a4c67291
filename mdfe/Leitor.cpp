/*
 * Reads fields out of an XML text by narrowing it level by level. Level 0 holds the whole text (or
 * a part set by LimitarArquivo), and rExtrai cuts the nth group of a tag from level nivel - 1 into
 * level nivel and makes it the current group. rCampo, rTexto and rAtributo then read only inside
 * that current group. Each level keeps a shared owner of the text it points into and a generation
 * number. Tag searches go through buscar, which uses a cached IndiceMarcas of the owner's whole
 * text. Per-level skip records let a list read item 1, 2, 3… resume after the previous item
 * instead of starting over.
 */
#include "mdfe/Leitor.h"

#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/TextoXml.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace varmet::mdfe {

namespace {

using enum TpcnTipoCampo;

// Folds only the ASCII letters A to Z; other bytes are compared as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first position from `de` where `s` holds prefixo + nome + ">", the letters A to Z of the
// name in either case (prefixo is "<" or "</"); npos when none.
std::size_t BuscarMarca(std::string_view s, std::string_view prefixo, std::string_view nome, std::size_t de = 0) {
    // The length of the whole tag: "</" + "infPag" + ">" gives 9. The check below keeps s.size() -
    // de from wrapping when de is past the end.
    const std::size_t tamanho = prefixo.size() + nome.size() + 1;
    if (de > s.size() || tamanho > s.size() - de) {
        return std::string_view::npos;
    }
    const std::size_t ultimo = s.size() - tamanho;
    for (std::size_t p = de; p <= ultimo; ++p) {
        // The memchr range is bounded by ultimo, so any "<" it finds leaves room for the whole tag
        // and t[i] stays inside s.
        const void* achado = std::memchr(s.data() + p, '<', ultimo - p + 1);
        if (achado == nullptr) {
            return std::string_view::npos;
        }
        p = static_cast<std::size_t>(static_cast<const char*>(achado) - s.data());
        if (s.substr(p, prefixo.size()) != prefixo) {
            continue;
        }
        const char* t = s.data() + p + prefixo.size();
        std::size_t i = 0;
        // Matching ignores case, and the name must be followed at once by ">": a search for "CNPJ"
        // does not stop at "<CNPJIPEF>" or "<CNPJ attr=…>".
        while (i < nome.size() && lower(t[i]) == lower(nome[i])) {
            ++i;
        }
        if (i == nome.size() && t[i] == '>') {
            return p;
        }
    }
    return std::string_view::npos;
}

std::string uppered(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// The number written by s[pos, pos+len) when every one of those characters is a digit;
// -1 otherwise (also when the text is too short).
int digitsAt(std::string_view s, std::size_t pos, std::size_t len) {
    // Text shorter than pos + len yields -1, so a missing part fails the checks in makeDate or
    // makeTime instead of reading past the end.
    if (pos + len > s.size()) {
        return -1;
    }
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return -1;
        }
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The error shows the tag in capitals and a short extract of the text (Trecho).
[[noreturn]] void invalidDate(std::string_view tag, std::string_view texto) {
    throw ErroMDFe("Tag <" + uppered(tag) + "> com data/hora inválida. " + Trecho(texto));
}

DateTime makeDate(std::string_view tag, std::string_view texto, int y, int mo, int d, int h = 0,
                  int mi = 0, int s = 0) {
    DateTime out;
    // Any part that digitsAt could not read is -1 and is rejected here; the remaining checks of
    // the calendar are left to DateTime::tryFromParts.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0 ||
        !DateTime::tryFromParts(y, mo, d, h, mi, s, 0, out)) {
        invalidDate(tag, texto);
    }
    return out;
}

DateTime makeTime(std::string_view tag, std::string_view texto, int h, int mi, int s) {
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        invalidDate(tag, texto);
    }
    // A time of day only, counted in milliseconds: 01:02:03 gives ((1 * 60 + 2) * 60 + 3) * 1000 =
    // 3723000.
    return DateTime::fromMilliseconds(((h * 60LL + mi) * 60LL + s) * 1000LL);
}

} // namespace

// Starts from an empty text that it owns, so every level and search has an owner from the outset.
TLeitor::TLeitor() : arquivo_(std::make_shared<const std::string>()) { novoNivel0(*arquivo_, arquivo_); }

void TLeitor::setArquivo(std::string_view arquivo) { setArquivoEmFormaDeLeitura(TextoParaLeitura(arquivo)); }

void TLeitor::setArquivoEmFormaDeLeitura(std::string arquivo) {
    arquivo_ = std::make_shared<const std::string>(std::move(arquivo));
    novoNivel0(*arquivo_, arquivo_);
}

// A new generation for level 0 makes every skip record kept for level 0 stale, so rExtrai starts
// those lists from the top again.
void TLeitor::novoNivel0(std::string_view texto, Dono dono) {
    niveis_[0] = texto;
    donos_[0] = std::move(dono);
    geracao_[0] = proximaGeracao_++;
}

void TLeitor::LimitarArquivo(std::string_view parte) {
    const std::string& todo = *arquivo_;
    const std::less<const char*> antes;
    // std::less gives a total order even for pointers into different strings. A part lying inside
    // the loaded text keeps the same owner, so its searches reuse that text's index; any other
    // part is copied and owns itself.
    const bool dentro = parte.empty() || (!antes(parte.data(), todo.data()) &&
                                          !antes(todo.data() + todo.size(), parte.data() + parte.size()));
    if (dentro) {
        novoNivel0(parte, arquivo_);
        return;
    }
    auto copia = std::make_shared<const std::string>(parte);
    novoNivel0(*copia, copia);
}

void TLeitor::RestaurarArquivo() { novoNivel0(*arquivo_, arquivo_); }

void TLeitor::setGrupo(std::string grupo) {
    grupoDono_ = std::make_shared<const std::string>(std::move(grupo));
    grupo_ = *grupoDono_;
}

void TLeitor::setGrupoDoArquivo() {
    // The current group becomes the level-0 text with its owner.
    grupoDono_ = donos_[0];
    grupo_ = niveis_[0];
}

void TLeitor::grupoVazio() {
    grupoDono_.reset();
    grupo_ = {};
}

std::string_view TLeitor::Nivel(int nivel) const {
    // A level outside 0 to kNiveis - 1 reads as an empty text.
    if (nivel < 0 || nivel >= kNiveis) {
        return {};
    }
    return niveis_[static_cast<std::size_t>(nivel)];
}

bool TLeitor::CarregarArquivo(const std::filesystem::path& CaminhoArquivo) {
    setArquivo(LerArquivoTexto(CaminhoArquivo));
    // Returns true every time it returns at all.
    return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
    setArquivo(LerFluxoTexto(Stream, "lido"));
    return true;
}

std::string_view TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    // A level below 1 or at kNiveis or above, or an empty tag name, gives an empty current group
    // and an empty result.
    if (nivel < 1 || nivel >= kNiveis || TagInicio.empty()) {
        grupoVazio();
        return Grupo();
    }
    if (TagFim.empty()) {
        TagFim = TagInicio;
    }
    const auto origem = static_cast<std::size_t>(nivel - 1);
    const std::string_view s = niveis_[origem];
    agulha_.assign("</");
    agulha_.append(TagFim);
    agulha_ += '>';

    // Skip the first item - 1 groups, resuming where the previous call of a list stopped.
    const int saltar = std::max(item, 1) - 1;
    Salto& salto = saltos_[origem];
    int feitos = 0;
    std::size_t inicio = 0;
    // A skip record is reused only when it refers to the same level-0-or-higher text (generation),
    // the same closing tag, and no more skips than this call needs. Reading items 1, 2 and 3 in
    // turn therefore costs one further search per item.
    if (salto.geracao == geracao_[origem] && salto.tagFim == TagFim && salto.saltados <= saltar) {
        feitos = salto.saltados;
        inicio = salto.posicao;
    }
    const Dono& dono = donos_[origem];
    while (feitos < saltar) {
        const auto p = buscar(dono, s, agulha_, inicio);
        if (p == std::string_view::npos) {
            break;
        }
        inicio = p + agulha_.size();
        ++feitos;
    }
    // The record is saved even when too few groups were found, so a later call for a higher item
    // does not repeat the failed scan.
    salto.geracao = geracao_[origem];
    salto.tagFim.assign(TagFim);
    salto.saltados = feitos;
    salto.posicao = inicio;
    if (feitos < saltar) {
        grupoVazio();
        return Grupo();
    }

    // Up to the end of the first closing tag.
    std::size_t fim = std::string_view::npos;
    if (const auto p = buscar(dono, s, agulha_, inicio); p != std::string_view::npos) {
        fim = p + agulha_.size();
    } else {
        // Without a "</TagFim>" close, a closing tag whose name is followed by ':' also ends the
        // group, at the first ">" after it.
        agulha_.back() = ':';
        if (const auto q = buscar(dono, s, agulha_, inicio); q != std::string_view::npos) {
            const auto gt = s.find('>', q);
            fim = gt == std::string_view::npos ? q + agulha_.size() : gt + 1;
        }
    }
    if (fim == std::string_view::npos) {
        grupoVazio();
        return Grupo();
    }
    const std::string_view dentro = s.substr(inicio, fim - inicio);
    std::size_t abre = std::string_view::npos;
    agulha_.assign("<");
    agulha_.append(TagInicio);
    // The opening is sought with ">", then " ", then ":" after the name, and the first kind found
    // wins over an earlier position of another kind. "<infPag xmlns=…>" is found on the second
    // try.
    for (const char fecho : {'>', ' ', ':'}) {
        agulha_ += fecho;
        abre = buscar(dono, dentro, agulha_);
        agulha_.pop_back();
        if (abre != std::string_view::npos) {
            break;
        }
    }
    if (abre == std::string_view::npos) {
        grupoVazio();
        return Grupo();
    }
    const auto destino = static_cast<std::size_t>(nivel);
    // The new level shares its owner with the level it was cut from, and gets a fresh generation,
    // so skip records kept for it become stale.
    niveis_[destino] = TrimRightBlanks(dentro.substr(abre));
    donos_[destino] = donos_[origem];
    geracao_[destino] = proximaGeracao_++;
    grupo_ = niveis_[destino];
    grupoDono_ = donos_[destino];
    return grupo_;
}

std::size_t TLeitor::buscar(const Dono& dono, std::string_view s, std::string_view agulha, std::size_t de) {
    const std::less<const char*> antes;
    if (!dono || s.empty() || antes(s.data(), dono->data()) ||
        antes(dono->data() + dono->size(), s.data() + s.size()) || !IndiceMarcas::Indexavel(agulha)) {
        return s.find(agulha, de);
    }
    const auto base = static_cast<std::size_t>(s.data() - dono->data());
    // Offsets move into owner coordinates. de is clamped to s.size() + 1, so a start past the end
    // returns npos just as s.find does.
    const auto p = indice(dono).Primeira(agulha, base + std::min(de, s.size() + 1), base + s.size());
    return p == std::string_view::npos ? p : p - base;
}

const IndiceMarcas& TLeitor::indice(const Dono& dono) {
    // Two owners are the same when neither orders before the other, which means they share one
    // control block.
    const auto mesmo = [&](const Indexado& x) { return !x.dono.owner_before(dono) && !dono.owner_before(x.dono); };
    if (mesmo(indices_[0])) {
        return *indices_[0].indice;
    }
    // Two slots hold the indexes of the two owners used most recently. A miss in slot 0 checks
    // slot 1; a new index goes into slot 0, and the slot it replaces was the one used less
    // recently.
    std::swap(indices_[0], indices_[1]);
    if (!mesmo(indices_[0])) {
        indices_[0] = {dono, std::make_shared<const IndiceMarcas>(*dono)};
    }
    return *indices_[0].indice;
}

std::string_view TLeitor::conteudo(std::string_view TAG, std::string_view TAGparada) {
    const std::string_view grupo = Grupo();
    std::size_t abre = BuscarMarca(grupo, "<", TAG);
    std::size_t inicio = 0;
    std::size_t fim = 0;
    if (abre != std::string_view::npos) {
        // The content starts after "<", the name and ">": for "<xNome>" at 4 it begins at 4 + 5 +
        // 2 = 11.
        inicio = abre + TAG.size() + 2;
        fim = BuscarMarca(grupo, "</", TAG, inicio);
        if (fim == std::string_view::npos) {
            return {};
        }
    } else {
        // A tag with attributes: the text after the last ">" before the closing tag.
        fim = BuscarMarca(grupo, "</", TAG);
        // With no plain opening tag, the text after the last ">" before the closing tag is taken,
        // which covers openings with attributes. fim == 0 is rejected so fim - 1 cannot wrap.
        if (fim == std::string_view::npos || fim == 0) {
            return {};
        }
        const auto gt = grupo.rfind('>', fim - 1);
        if (gt == std::string_view::npos) {
            return {};
        }
        inicio = gt + 1;
        abre = inicio;
    }
    if (!TAGparada.empty()) {
        const auto parada = BuscarMarca(grupo, "<", TAGparada);
        // A field whose opening comes only after TAGparada is treated as absent, which keeps a
        // read from reaching into a later sibling.
        if (parada != std::string_view::npos && parada < abre) {
            return {};
        }
    }
    return TrimBlanks(grupo.substr(inicio, fim - inicio));
}

Valor TLeitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
    const std::string_view bruto = conteudo(TAG, TAGparada);
    if (Tipo == tcStr) {
        return DecodeXmlText(bruto);
    }
    if (Tipo == tcEsp) {
        return std::string(bruto);
    }
    // Numbers and dates are read from the text the element holds: "&#x31;500.00" is 1500.00.
    std::string decodificado;
    std::string_view t = bruto;
    // Entities are decoded only when an "&" is present, so the common case reads straight from the
    // group.
    if (bruto.find('&') != std::string_view::npos) {
        decodificado = DecodeXmlText(bruto);
        t = decodificado;
    }
    switch (Tipo) {
    case tcStr:
    case tcEsp:
        break;
    case tcInt: {
        std::int64_t v = 0;
        for (const char c : t) {
            // Every character that is not a digit is skipped, so "-12" reads as 12 and "1.500" as
            // 1500. A value that would pass INT64_MAX reads as 0.
            if (c >= '0' && c <= '9') {
                if (v > (INT64_MAX - (c - '0')) / 10) {
                    return std::int64_t{0};
                }
                v = v * 10 + (c - '0');
            }
        }
        return v;
    }
    case tcDat:
        if (t.empty()) {
            return DateTime();
        }
        // The layout is yyyy-mm-dd by position; the separators themselves are not checked.
        return makeDate(TAG, t, digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
    case tcDatHor: {
        if (t.empty()) {
            return DateTime();
        }
        int y, mo, d;
        // A "/" anywhere selects dd/mm/yyyy, otherwise yyyy-mm-dd. The time must then follow at
        // 11, 14 and 17, so a text holding only a date raises the invalid-date error.
        if (t.find('/') != std::string_view::npos) {
            d = digitsAt(t, 0, 2);
            mo = digitsAt(t, 3, 2);
            y = digitsAt(t, 6, 4);
        } else {
            y = digitsAt(t, 0, 4);
            mo = digitsAt(t, 5, 2);
            d = digitsAt(t, 8, 2);
        }
        return makeDate(TAG, t, y, mo, d, digitsAt(t, 11, 2), digitsAt(t, 14, 2),
                        digitsAt(t, 17, 2));
    }
    case tcHor:
        if (t.empty()) {
            return DateTime();
        }
        return makeTime(TAG, t, digitsAt(t, 0, 2), digitsAt(t, 3, 2), digitsAt(t, 6, 2));
    case tcDatCFe:
        if (t.empty()) {
            // The compact forms hold no separators: yyyymmdd, hhmmss and yyyymmddhhmmss.
            return DateTime();
        }
        return makeDate(TAG, t, digitsAt(t, 0, 4), digitsAt(t, 4, 2), digitsAt(t, 6, 2));
    case tcHorCFe:
        if (t.empty()) {
            return DateTime();
        }
        return makeTime(TAG, t, digitsAt(t, 0, 2), digitsAt(t, 2, 2), digitsAt(t, 4, 2));
    case tcDatHorCFe:
        if (t.empty()) {
            return DateTime();
        }
        return makeDate(TAG, t, digitsAt(t, 0, 4), digitsAt(t, 4, 2), digitsAt(t, 6, 2),
                        digitsAt(t, 8, 2), digitsAt(t, 10, 2), digitsAt(t, 12, 2));
    case tcDatVcto:
        if (t.empty()) {
            return DateTime();
        }
        return makeDate(TAG, t, digitsAt(t, 6, 4), digitsAt(t, 3, 2), digitsAt(t, 0, 2));
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe8:
    case tcDe10:
        // Every decimal kind is read the same way; the number of places does not change the
        // reading.
        return TextToDecimal(t);
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr:
        break;
    }
    // The text kinds tcBoolStr, tcStrOrig and tcNumStr end here, even with an empty content.
    throw ErroMDFe("Tag <" + uppered(TAG) + "> com conteúdo inválido. " + Trecho(t));
}

std::string TLeitor::rTexto(std::string_view TAG, std::string_view TAGparada) {
    return DecodeXmlText(conteudo(TAG, TAGparada));
}

std::int64_t TLeitor::rInteiro(std::string_view TAG, std::string_view TAGparada) {
    return rCampo(tcInt, TAG, TAGparada).asInt();
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
    // CNPJ wins. CPF is read only when CNPJ is absent or empty.
    std::string cnpj = rTexto("CNPJ", TAGparada);
    if (cnpj.empty()) {
        return rTexto("CPF", TAGparada);
    }
    return cnpj;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
    if (Atributo.empty()) {
        return {};
    }
    const std::string_view g = Grupo();
    std::size_t tamanho = 0;
    auto busca = [&](std::size_t de) {
        // A name given with its "=" is searched as given. Otherwise "name=" is tried first, then
        // "name " for a text written as name = "…".
        if (Atributo.back() == '=') {
            tamanho = Atributo.size();
            return g.find(Atributo, de);
        }
        std::string nome(Atributo);
        nome += '=';
        tamanho = nome.size();
        auto p = g.find(nome, de);
        if (p == std::string_view::npos) {
            nome.back() = ' ';
            p = g.find(nome, de);
        }
        return p;
    };
    std::size_t p = busca(0);
    if (!Tag.empty() && p != std::string_view::npos) {
        const auto t = g.find(Tag);
        // When the first match lies before Tag, the search starts again at Tag, so the attribute
        // of that element is preferred; a failed search there leaves no result.
        if (t != std::string_view::npos && p < t) {
            p = busca(t);
        }
    }
    if (p == std::string_view::npos) {
        return {};
    }
    const std::size_t depois = p + tamanho;
    // The value runs from the first quote of either kind after the name to the next quote of the
    // same kind, and it is then entity-decoded.
    const auto aspas = g.find_first_of("\"'", depois);
    if (aspas == std::string_view::npos) {
        return {};
    }
    const auto fecha = g.find(g[aspas], aspas + 1);
    if (fecha == std::string_view::npos) {
        return {};
    }
    return DecodeXmlText(g.substr(aspas + 1, fecha - aspas - 1));
}

// Counts from 1: PosLast("b", "abcb") gives 4. Both a missing SubStr and an empty one give 0.
std::size_t TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
    if (SubStr.empty()) {
        return 0;
    }
    const auto p = S.rfind(SubStr);
    return p == std::string_view::npos ? 0 : p + 1;
}

} // namespace varmet::mdfe
