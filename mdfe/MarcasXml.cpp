/*
 * Scans XML markup tag by tag and locates elements by local name, ignoring namespace prefixes.
 * VarredorMarcas::Proxima advances pos_, skips comments, CDATA, processing instructions and "<!"
 * declarations, and returns each start, end or empty-element tag with its span. completar starts a
 * second scanner after a start tag and counts depth to find the matching end tag.
 * LocalizarElemento and ProximoElementoRaiz choose the start tag; TemPrefixos and SemPrefixos use
 * the same scanner to detect or remove prefixes.
 */
#include "mdfe/MarcasXml.h"

namespace varmet::mdfe {

namespace {

// Unlike the reader's rules, quotes and "=" do not end a name here; a name stops only at a blank,
// "/" or ">".
bool fimDeNome(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

} // namespace

// The part after the first colon: "ns:a" gives "a", and a name without a colon is returned
// unchanged.
std::string_view NomeLocal(std::string_view nome) {
    const auto p = nome.find(':');
    return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

std::string_view PrefixoDe(std::string_view nome) {
    const auto p = nome.find(':');
    return p == std::string_view::npos ? std::string_view() : nome.substr(0, p);
}

std::optional<MarcaXml> VarredorMarcas::Proxima() {
    const std::string_view t = texto_;
    while (pos_ < t.size()) {
        const auto lt = t.find('<', pos_);
        if (lt == std::string_view::npos) {
            pos_ = t.size();
            return std::nullopt;
        }
        const std::string_view resto = t.substr(lt);
        // Markup that holds no element: skipped whole.
        std::string_view fimSecao;
        if (resto.starts_with("<!--")) {
            fimSecao = "-->";
        } else if (resto.starts_with("<![CDATA[")) {
            fimSecao = "]]>";
        } else if (resto.starts_with("<?")) {
            fimSecao = "?>";
        }
        if (!fimSecao.empty()) {
            // An unclosed section moves pos_ to the end of the text, so this call and every later
            // one return nullopt.
            const auto f = t.find(fimSecao, lt + 2);
            if (f == std::string_view::npos) {
                pos_ = t.size();
                return std::nullopt;
            }
            pos_ = f + fimSecao.size();
            continue;
        }
        if (resto.starts_with("<!")) {
            // A document type, possibly with an internal subset in brackets.
            int colchetes = 0;
            std::size_t i = lt + 2;
            for (; i < t.size(); ++i) {
                if (t[i] == '[') {
                    ++colchetes;
                } else if (t[i] == ']') {
                    --colchetes;
                } else if (t[i] == '>' && colchetes <= 0) {
                    break;
                }
            }
            pos_ = i + 1;
            continue;
        }
        MarcaXml m;
        m.inicio = lt;
        m.fechamento = resto.starts_with("</");
        std::size_t i = lt + (m.fechamento ? 2 : 1);
        const std::size_t inicioNome = i;
        while (i < t.size() && !fimDeNome(t[i])) {
            ++i;
        }
        m.nome = t.substr(inicioNome, i - inicioNome);
        if (m.nome.empty()) {
            pos_ = lt + 1; // a lone "<" is no tag
            continue;
        }
        // Up to the ">" that closes the tag; quoted attribute values may hold ">".
        char aspas = 0;
        for (; i < t.size(); ++i) {
            const char c = t[i];
            if (aspas != 0) {
                if (c == aspas) {
                    aspas = 0;
                }
            } else if (c == '"' || c == '\'') {
                aspas = c;
            } else if (c == '>') {
                break;
            }
        }
        if (i >= t.size()) {
            pos_ = t.size();
            return std::nullopt;
        }
        m.fim = i + 1;
        // A start tag whose ">" is preceded by "/" is empty, as in "<a/>" or "<a x='1' />".
        m.vazia = !m.fechamento && t[i - 1] == '/';
        pos_ = m.fim;
        return m;
    }
    return std::nullopt;
}

namespace {

// The element whose start tag is `abertura`, up to its matching end tag (same local name).
std::optional<ElementoXml> completar(std::string_view texto, const MarcaXml& abertura,
                                     bool qualquerNome) {
    // An empty-element tag is complete by itself, with empty content at its end. Otherwise,
    // empty-element tags inside are ignored. With qualquerNome false, only tags with the same
    // local name change the depth, whatever their prefix. With qualquerNome true, every tag
    // counts, so the first end tag that brings depth to zero closes the element. The result is
    // nullopt when it is never closed.
    ElementoXml e;
    e.abertura = abertura;
    e.inicio = abertura.inicio;
    e.inicioConteudo = abertura.fim;
    if (abertura.vazia) {
        e.fim = e.fimConteudo = abertura.fim;
        return e;
    }
    const std::string_view nome = NomeLocal(abertura.nome);
    int profundidade = 1;
    VarredorMarcas v(texto, abertura.fim);
    while (auto m = v.Proxima()) {
        if (m->vazia || (!qualquerNome && NomeLocal(m->nome) != nome)) {
            continue;
        }
        profundidade += m->fechamento ? -1 : 1;
        if (profundidade == 0) {
            e.fimConteudo = m->inicio;
            e.fim = m->fim;
            return e;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ElementoXml> LocalizarElemento(std::string_view texto, std::string_view nomeLocal,
                                             std::size_t desde) {
    VarredorMarcas v(texto, desde);
    while (auto m = v.Proxima()) {
        // End tags are passed over; the first start tag whose local name matches is completed.
        if (!m->fechamento && NomeLocal(m->nome) == nomeLocal) {
            return completar(texto, *m, false);
        }
    }
    return std::nullopt;
}

std::optional<ElementoXml> ProximoElementoRaiz(std::string_view texto, std::size_t desde) {
    VarredorMarcas v(texto, desde);
    while (auto m = v.Proxima()) {
        // Takes the first start tag after desde, of any name.
        if (!m->fechamento) {
            return completar(texto, *m, true);
        }
    }
    return std::nullopt;
}

bool TemPrefixos(std::string_view texto) {
    VarredorMarcas v(texto);
    while (auto m = v.Proxima()) {
        // End tags are checked as well, so a single prefixed end tag is enough.
        if (!PrefixoDe(m->nome).empty()) {
            return true;
        }
    }
    return false;
}

// Copies the text unchanged except for the "prefix:" part of each tag name; attributes such as
// xmlns:ns are left as they are. For example, <ns:a x='1'></ns:a> becomes <a x='1'></a>. copiado
// marks the first byte not yet copied.
std::string SemPrefixos(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    std::size_t copiado = 0;
    VarredorMarcas v(texto);
    while (auto m = v.Proxima()) {
        const std::string_view prefixo = PrefixoDe(m->nome);
        if (prefixo.empty()) {
            continue;
        }
        // Everything up to the prefix, then the tag from its local name on.
        const std::size_t inicioNome = m->inicio + (m->fechamento ? 2 : 1);
        out.append(texto.substr(copiado, inicioNome - copiado));
        copiado = inicioNome + prefixo.size() + 1;
    }
    out.append(texto.substr(copiado));
    return out;
}

} // namespace varmet::mdfe
