/*
 * Rewrites an XML text into one canonical spelling for a reader that finds elements by substring
 * search, and searches text in that spelling. TextoParaLeitura makes a single pass: text runs go
 * through acrescentarTexto, CDATA through acrescentarCData, comments and processing instructions
 * found by fimDaSecao are dropped, and any other "<!" declaration throws. Each tag is rebuilt by
 * acrescentarTag, and a "<" that does not parse becomes "&lt;". ConferirCodificacao runs only the
 * declaration's encoding check. PrimeiroElemento relies on the canonical tag forms "<name>",
 * "<name " and "</name>".
 */
#include "mdfe/MarcacaoXml.h"

#include "mdfe/ErroMDFe.h"
#include "mdfe/TextoXml.h"

#include <algorithm>

namespace varmet::mdfe {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The four XML whitespace characters, used both for skipping blanks and for ending names.
bool espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters that end a tag or attribute name.
bool fimDeNome(char c) {
    // Quotes and "=" also end a name, so in "a='x'" the attribute name stops at "=" even with no
    // blank before it.
    return espaco(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'';
}

// ASCII-only lowering, independent of locale, used for case-insensitive matching of the
// declaration and the DOCTYPE keyword.
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Text between tags: line ends become LF and ">" is escaped; references stay for the decode.
void acrescentarTexto(std::string_view t, std::string& out) {
    // A CR LF pair and a lone CR both become one LF: "a\r\nb\rc" becomes "a\nb\nc". No "<" reaches
    // here because the caller cuts text at each "<", and "&" is copied unchanged so existing
    // references survive.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < t.size() && t[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '>') {
            out.append("&gt;");
        } else {
            out += c;
        }
    }
}

// The content of a CDATA section as escaped text.
void acrescentarCData(std::string_view t, std::string& out) {
    // Inside CDATA, "&", "<" and ">" are literal, so each is escaped to keep the reader from
    // seeing markup: "a<b&c" becomes "a&lt;b&amp;c". Line ends are folded as in plain text.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '\r':
            out += '\n';
            if (i + 1 < t.size() && t[i + 1] == '\n') {
                ++i;
            }
            break;
        default: out += c; break;
        }
    }
}

// An attribute value, normalised as an XML parser does (blanks of a line end become spaces);
// false when it holds a "<", which no well-formed value does.
bool acrescentarValor(std::string_view v, std::string& out) {
    // The output value is always double-quoted, so a double quote is escaped and a single quote is
    // not. For example, the value 'say "hi"' is written as "say &quot;hi&quot;". A CR LF pair
    // becomes a single space, as in parser normalisation.
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        switch (c) {
        case '<': return false;
        case '"': out.append("&quot;"); break;
        case '>': out.append("&gt;"); break;
        case '\r':
            out += ' ';
            if (i + 1 < v.size() && v[i + 1] == '\n') {
                ++i;
            }
            break;
        case '\n':
        case '\t': out += ' '; break;
        default: out += c; break;
        }
    }
    return true;
}

std::size_t pularEspacos(std::string_view s, std::size_t i) {
    while (i < s.size() && espaco(s[i])) {
        ++i;
    }
    return i;
}

std::size_t fimDoNome(std::string_view s, std::size_t i) {
    while (i < s.size() && !fimDeNome(s[i])) {
        ++i;
    }
    return i;
}

// Writes the tag that starts at s[lt] ("<") in its one spelling; returns the position after it,
// or npos (and writes nothing) when no well-formed tag starts there.
std::size_t acrescentarTag(std::string_view s, std::size_t lt, std::string& out) {
    // An end tag may hold only its name and trailing blanks, so "</a  >" becomes "</a>", while an
    // end tag with attributes gives npos.
    std::size_t i = lt + 1;
    const bool fecha = i < s.size() && s[i] == '/';
    if (fecha) {
        ++i;
    }
    const std::size_t fimNome = fimDoNome(s, i);
    // A "<" followed directly by a name-ending character, as in "<>" or "< a", starts no tag.
    if (fimNome == i) {
        return npos;
    }
    const std::string_view nome = s.substr(i, fimNome - i);
    i = pularEspacos(s, fimNome);
    if (fecha) {
        if (i >= s.size() || s[i] != '>') {
            return npos;
        }
        out.append("</").append(nome) += '>';
        return i + 1;
    }
    // The tag is built in a local string, so a parse failure part way through leaves out
    // untouched.
    std::string tag;
    tag.reserve(64);
    tag += '<';
    tag.append(nome);
    for (;;) {
        if (i >= s.size()) {
            return npos;
        }
        if (s[i] == '>') {
            tag += '>';
            ++i;
            break;
        }
        // "/" must be followed at once by ">", and the empty-element form is expanded: <a x='1'/>
        // becomes <a x="1"></a>.
        if (s[i] == '/') {
            if (i + 1 >= s.size() || s[i + 1] != '>') {
                return npos;
            }
            tag.append("></").append(nome) += '>';
            i += 2;
            break;
        }
        // Each attribute is a name, optional blanks, "=", optional blanks and a quoted value.
        // Attributes are rejoined with exactly one space, so <a x="1"y="2"> is accepted and
        // written <a x="1" y="2">.
        const std::size_t fimAtributo = fimDoNome(s, i);
        if (fimAtributo == i) {
            return npos;
        }
        const std::string_view atributo = s.substr(i, fimAtributo - i);
        i = pularEspacos(s, fimAtributo);
        if (i >= s.size() || s[i] != '=') {
            return npos;
        }
        i = pularEspacos(s, i + 1);
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) {
            return npos;
        }
        // The value ends at the next occurrence of its own opening quote, so it may contain the
        // other quote character.
        const std::size_t fimValor = s.find(s[i], i + 1);
        if (fimValor == npos) {
            return npos;
        }
        tag += ' ';
        tag.append(atributo).append("=\"");
        if (!acrescentarValor(s.substr(i + 1, fimValor - i - 1), tag)) {
            return npos;
        }
        tag += '"';
        i = pularEspacos(s, fimValor + 1);
    }
    out.append(tag);
    return i;
}

// The declaration must name UTF-8 when it names an encoding.
void conferirDeclaracao(std::string_view declaracao) {
    // The search runs on a lowered copy. minuscula maps each character to one character, so
    // positions match the original, and the error message quotes the name in its original
    // spelling.
    std::string baixa(declaracao);
    std::transform(baixa.begin(), baixa.end(), baixa.begin(), minuscula);
    const auto enc = baixa.find("encoding");
    if (enc == std::string::npos) {
        return;
    }
    // When no quote follows "encoding", or the quote is never closed, the name is empty and the
    // check throws. encoding='ISO-8859-1' lowers to "iso-8859-1" and throws, while "UTF-8" passes
    // after lowering.
    const auto aspas = baixa.find_first_of("\"'", enc);
    const auto fim = aspas == std::string::npos ? aspas : baixa.find(baixa[aspas], aspas + 1);
    const std::string nome = fim == std::string::npos ? std::string() : baixa.substr(aspas + 1, fim - aspas - 1);
    if (nome != "utf-8" && nome != "utf8") {
        throw ErroMDFe("O documento declara a codificação \"" +
                       (fim == std::string::npos ? std::string()
                                                 : std::string(declaracao.substr(aspas + 1, fim - aspas - 1))) +
                       "\": apenas documentos em UTF-8 são aceitos.");
    }
}

// Length of the XML declaration the text starts with ("<?xml ... ?>"), 0 when there is none.
std::size_t tamanhoDeclaracao(std::string_view xml) {
    // Requires whitespace or "?" after "<?xml", so a processing instruction such as
    // "<?xml-stylesheet ...?>" is not taken for the declaration. The length runs to just past the
    // first "?>".
    if (!xml.starts_with("<?xml") || xml.size() <= 5 || !(espaco(xml[5]) || xml[5] == '?')) {
        return 0;
    }
    const auto fim = xml.find("?>");
    return fim == npos ? 0 : fim + 2;
}

// Position after the section that starts at s[lt] (comment, CDATA or processing instruction),
// the end of the text when it is not closed; npos when none starts there.
std::size_t fimDaSecao(std::string_view s, std::size_t lt) {
    // The closing search starts after the whole opener, so the opener's own characters cannot
    // close it. For example, "<!---->" finds "-->" at offset 4 and returns 7, while "<!-->" is not
    // yet closed. An unclosed section runs to the end of the text.
    const std::string_view resto = s.substr(lt);
    std::string_view fim;
    std::size_t inicio = 0;
    if (resto.starts_with("<!--")) {
        fim = "-->";
        inicio = 4;
    } else if (resto.starts_with("<![CDATA[")) {
        fim = "]]>";
        inicio = 9;
    } else if (resto.starts_with("<?")) {
        fim = "?>";
        inicio = 2;
    } else {
        return npos;
    }
    const auto p = s.find(fim, lt + inicio);
    return p == npos ? s.size() : p + fim.size();
}

} // namespace

// Drops the byte-order mark, then checks only the declaration's encoding, without rewriting
// anything.
void ConferirCodificacao(std::string_view xml) {
    if (xml.starts_with("\xEF\xBB\xBF")) {
        xml.remove_prefix(3);
    }
    if (const std::size_t n = tamanhoDeclaracao(xml); n > 0) {
        conferirDeclaracao(xml.substr(0, n));
    }
}

std::string TextoParaLeitura(std::string_view xml) {
    if (xml.starts_with("\xEF\xBB\xBF")) {
        xml.remove_prefix(3);
    }
    std::string out;
    // Reserves about 1/32 extra for the growth that escaping and tag rewriting can add.
    out.reserve(xml.size() + xml.size() / 32);
    std::size_t i = tamanhoDeclaracao(xml);
    if (i > 0) {
        conferirDeclaracao(xml.substr(0, i));
        out.append(xml.substr(0, i));
    }
    while (i < xml.size()) {
        const auto lt = xml.find('<', i);
        acrescentarTexto(xml.substr(i, lt == npos ? npos : lt - i), out);
        if (lt == npos) {
            break;
        }
        const std::string_view resto = xml.substr(lt);
        // CDATA is handled before fimDaSecao, which also recognises it but would drop it; here its
        // text is kept in escaped form. An unclosed CDATA section takes the rest of the text.
        if (resto.starts_with("<![CDATA[")) {
            const auto fim = xml.find("]]>", lt + 9);
            acrescentarCData(xml.substr(lt + 9, fim == npos ? npos : fim - lt - 9), out);
            i = fim == npos ? xml.size() : fim + 3;
            continue;
        }
        // What fimDaSecao still matches here is a comment or a processing instruction, and both
        // are dropped whole.
        if (const auto fim = fimDaSecao(xml, lt); fim != npos) {
            i = fim;
            continue;
        }
        // Any "<!" left at this point is a declaration. DOCTYPE is matched case-insensitively on
        // the first nine characters to pick the message; both branches throw.
        if (resto.starts_with("<!")) {
            std::string baixa(resto.substr(0, 9));
            std::transform(baixa.begin(), baixa.end(), baixa.begin(), minuscula);
            if (baixa == "<!doctype") {
                throw ErroMDFe("O documento traz uma declaração DOCTYPE, que não é aceita.");
            }
            throw ErroMDFe("O documento traz uma declaração que não é aceita: " + Trecho(resto, 20));
        }
        // On failure only the "<" is escaped, and scanning resumes just after it, so the rest
        // becomes text. For example, "<a b>" (an attribute without a value) becomes "&lt;a b&gt;",
        // because ">" in text is escaped.
        i = acrescentarTag(xml, lt, out);
        if (i == npos) {
            out.append("&lt;");
            i = lt + 1;
        }
    }
    return out;
}

std::string_view PrimeiroElemento(std::string_view texto, std::string_view nome) {
    if (nome.empty()) {
        return {};
    }
    const std::string abre = "<" + std::string(nome);
    const std::string fecha = "</" + std::string(nome) + ">";
    // A start tag of the name: "<nome" followed by ">" or a blank (TextoParaLeitura's spelling).
    auto abertura = [&](std::size_t de) {
        for (auto p = texto.find(abre, de); p != npos; p = texto.find(abre, p + 1)) {
            const std::size_t depois = p + abre.size();
            if (depois < texto.size() && (texto[depois] == '>' || texto[depois] == ' ')) {
                return p;
            }
        }
        return npos;
    };
    const std::size_t inicio = abertura(0);
    if (inicio == npos) {
        return {};
    }
    // Depth is tracked by comparing the next start tag with the next end tag. For
    // "<a><a></a></a>": the start at 3 comes before the end at 6, so depth becomes 2; the end at 6
    // makes it 1; the end at 10 makes it 0. The result is all 14 characters.
    int profundidade = 1;
    std::size_t p = inicio + abre.size();
    std::size_t proximaAbertura = abertura(p);
    while (profundidade > 0) {
        const std::size_t proximoFim = texto.find(fecha, p);
        if (proximoFim == npos) {
            return {};
        }
        // Once no start tag remains, proximaAbertura is npos, which compares above any position,
        // so only end tags are counted.
        if (proximaAbertura < proximoFim) {
            ++profundidade;
            p = proximaAbertura + abre.size();
            proximaAbertura = abertura(p);
        } else {
            --profundidade;
            p = proximoFim + fecha.size();
        }
    }
    return texto.substr(inicio, p - inicio);
}

// Steps over every "<" from the start of the text, not from de, so a section that began before de
// is still skipped as a whole. A match is accepted only at a "<" at or after de. An unclosed
// section ends the search with npos.
std::size_t BuscarNaMarcacao(std::string_view texto, std::string_view trecho, std::size_t de) {
    for (std::size_t i = texto.find('<'); i != npos; i = texto.find('<', i + 1)) {
        if (const auto fim = fimDaSecao(texto, i); fim != npos) {
            if (fim >= texto.size()) {
                return npos;
            }
            // Setting i to fim - 1 makes the loop's next find start exactly at fim.
            i = fim - 1;
            continue;
        }
        if (i >= de && texto.substr(i).starts_with(trecho)) {
            return i;
        }
    }
    return npos;
}

} // namespace varmet::mdfe
