#pragma once

// Check digits of the documents that identify people and companies.

#include <string>
#include <string_view>

namespace varmet::mdfe {

// Error text for a CNPJ, empty when it is valid. ".", "/" and "-" are ignored and letters
// upper-cased; the rest must be 12 characters 0–9/A–Z (alphanumeric CNPJ) followed by two
// check digits. Messages: "CNPJ não pode ser vazio.", "CNPJ deve ter 14 dígitos. (Apenas
// números)", "CNPJ inválido.".
std::string ErroCNPJ(std::string_view cnpj);

// Error text for a CPF, empty when it is valid. After the same clean-up the text must be 11
// digits. Messages: "CPF não pode ser vazio.", "CPF deve ter 11 dígitos. (Apenas números)",
// "CPF inválido !" (eleven equal digits), "CPF inválido.".
std::string ErroCPF(std::string_view cpf);

inline bool IsValidCnpj(std::string_view cnpj) { return ErroCNPJ(cnpj).empty(); }
inline bool IsValidCpf(std::string_view cpf) { return ErroCPF(cpf).empty(); }

} // namespace varmet::mdfe
