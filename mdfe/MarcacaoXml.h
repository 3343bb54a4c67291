#pragma once

// The markup the text reader works on. TLeitor finds groups and fields with plain substring
// searches, so a document reaches it only after TextoParaLeitura has written every construct in
// the one spelling those searches expect. XML allows many spellings of the same content (a
// comment anywhere, CDATA or escaped text, blanks inside tags, single or double quotes, <a/> or
// <a></a>); a signature covers the content, not the spelling, so without this step a signed
// document could be respelled to make the reader see something other than what was signed.

#include <cstddef>
#include <string>
#include <string_view>

namespace varmet::mdfe {

// The text as the reader takes it:
// - a leading byte-order mark is dropped; a leading XML declaration stays as it is, and must
//   name UTF-8 when it names an encoding (the reader reads bytes as UTF-8);
// - comments and processing instructions are removed;
// - a CDATA section becomes its text, with "&", "<" and ">" escaped;
// - every start tag is written as <name a="v" b="w">, an empty-element tag as <name ...></name>,
//   an end tag as </name>; attribute values get XML's normalisation (tab, CR and LF become
//   spaces) and keep their references, with '"' and ">" escaped;
// - line ends (CR LF, lone CR) become LF, and ">" in text is escaped;
// - a "<" that opens no well-formed tag becomes "&lt;" (the reader sees text, not a tag).
// Throws ErroMDFe for a document type declaration (or any other "<!" declaration): its entities
// and defaults could make the text mean something else to an XML parser than to this reader.
std::string TextoParaLeitura(std::string_view xml);

// Throws ErroMDFe (as TextoParaLeitura does) when the text's leading XML declaration names an
// encoding other than UTF-8.
void ConferirCodificacao(std::string_view xml);

// The first element `nome` of a text TextoParaLeitura wrote, from its start tag to the end tag
// that closes it (elements of the same name inside it are counted); empty when there is none or
// it is not closed.
std::string_view PrimeiroElemento(std::string_view texto, std::string_view nome);

// Position of `trecho` (which starts with "<") in the text, searched from `de`, outside
// comments, CDATA sections and processing instructions; npos when none.
std::size_t BuscarNaMarcacao(std::string_view texto, std::string_view trecho, std::size_t de = 0);

} // namespace varmet::mdfe
