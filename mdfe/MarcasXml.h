#pragma once

// Elements of an XML text found by their local name, whatever namespace prefix, attributes or
// namespace declarations they carry: a scanner of the text's tags (comments, CDATA sections,
// processing instructions and the document type are skipped, not taken for tags), the span of
// an element, and the text without prefixes that the text-based readers take.
//
//   for (VarredorMarcas v(xml); auto m = v.Proxima();) { ... m->nome, m->fechamento ... }
//   if (auto e = LocalizarElemento(xml, "rodo")) { xml.substr(e->inicio, e->fim - e->inicio); }

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varmet::mdfe {

// One start, end or empty-element tag.
struct MarcaXml {
    std::size_t inicio = 0;      // position of "<"
    std::size_t fim = 0;         // position after ">"
    std::string_view nome;       // qualified name as written ("rodo", "m:rodo")
    bool fechamento = false;     // "</name>"
    bool vazia = false;          // "<name/>"
};

// The part of a qualified name after its prefix ("m:rodo" → "rodo").
std::string_view NomeLocal(std::string_view nome);
// The prefix of a qualified name ("m:rodo" → "m"; "rodo" → "").
std::string_view PrefixoDe(std::string_view nome);

class VarredorMarcas {
public:
    explicit VarredorMarcas(std::string_view texto, std::size_t desde = 0)
        : texto_(texto), pos_(desde) {}
    // The next tag; none at the end of the text or when the rest is not a complete tag.
    std::optional<MarcaXml> Proxima();

private:
    std::string_view texto_;
    std::size_t pos_;
};

// An element from its start tag to the end of its end tag.
struct ElementoXml {
    MarcaXml abertura;
    std::size_t inicio = 0;          // position of its "<"
    std::size_t fim = 0;             // position after its end tag
    std::size_t inicioConteudo = 0;  // after the start tag
    std::size_t fimConteudo = 0;     // at its end tag (== inicioConteudo for an empty element)
};

// The first element named `nomeLocal` at or after `desde`, with its matching end tag (nested
// elements of the same name are counted); none when there is no such complete element.
std::optional<ElementoXml> LocalizarElemento(std::string_view texto, std::string_view nomeLocal,
                                             std::size_t desde = 0);

// The outermost elements of a text, in order (what stands between them is ignored).
std::optional<ElementoXml> ProximoElementoRaiz(std::string_view texto, std::size_t desde = 0);

// The text with the prefixes of element names removed ("<m:rodo>" → "<rodo>",
// "</m:rodo>" → "</rodo>"); attributes, comments and sections are left as they are. The text
// itself when no element name has a prefix.
std::string SemPrefixos(std::string_view texto);
bool TemPrefixos(std::string_view texto);

} // namespace varmet::mdfe
