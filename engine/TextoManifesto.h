#pragma once

// Text operations of the manifest collection on whole XML documents.

#include <string>
#include <string_view>

namespace varmet::engine {

inline constexpr const char* kDeclaracaoUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The text with the UTF-8 declaration in front: a leading byte-order mark is dropped, a
// declaration naming UTF-8 is kept as it is, any other declaration is replaced (text is UTF-8
// throughout the program).
std::string ComDeclaracaoUtf8(std::string_view xml);
// The text without a leading byte-order mark and XML declaration, trimmed.
std::string SemDeclaracao(std::string_view xml);
// The same as a view into the text.
std::string_view TrechoSemDeclaracao(std::string_view xml);
std::string Aparado(std::string_view texto);
// Whether the text holds a signature element ("<signature", any letter case).
bool ContemAssinatura(std::string_view xml);

} // namespace varmet::engine
