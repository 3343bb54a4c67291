/*
 * Turns raw field values into the printed texts of the DAMDFE. Small helpers pick out digits,
 * strip leading zeros, fill a mask of "*" placeholders and put "." between thousands, and the
 * public formatters combine them per field. Every function is pure and keeps no state, so they can
 * be called in any order.
 */
#include "report/FormatosDAMDFe.h"

#include <cctype>
#include <cstdio>

namespace varmet::report {

namespace {

// Keeps only the ASCII digits, so spaces, dashes, parentheses and letters all vanish: "(11)
// 3333-4444" gives "1133334444".
std::string Digitos(std::string_view texto) {
    std::string d;
    for (const char c : texto) {
        if (c >= '0' && c <= '9') {
            d.push_back(c);
        }
    }
    return d;
}

// An empty or all-zero input gives an empty string, which the phone formatter prints as nothing.
std::string SemZerosAEsquerda(const std::string& digitos) {
    const auto i = digitos.find_first_not_of('0');
    return i == std::string::npos ? std::string() : digitos.substr(i);
}

// Each "*" of the mask takes the next digit, from the left; the mask stops where the digits end.
std::string Mascarar(std::string_view mascara, const std::string& digitos) {
    std::string r;
    std::size_t i = 0;
    for (const char c : mascara) {
        if (c == '*') {
            if (i >= digitos.size()) {
                break;
            }
            r.push_back(digitos[i++]);
        } else {
            // A literal is written only while digits remain, so a short number stops before it:
            // "****-****" with "1234" gives "1234", not "1234-".
            if (i >= digitos.size()) {
                break;
            }
            r.push_back(c);
        }
    }
    return r;
}

// Puts a dot before each position whose distance from the end is a multiple of three: "1234567"
// has n = 7, so dots go before indexes 1 and 4, giving "1.234.567".
std::string Agrupar(std::string inteiro) {
    std::string r;
    const int n = static_cast<int>(inteiro.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            r.push_back('.');
        }
        r.push_back(inteiro[static_cast<std::size_t>(i)]);
    }
    return r;
}

} // namespace

std::string FormatarFoneDAMDFe(std::string_view fone) {
    std::string d = SemZerosAEsquerda(Digitos(fone));
    if (d.empty()) {
        return {};
    }
    // Above 12 digits, the zeros after the two-digit country code are dropped too: "55 011 98765
    // 4321" becomes "5511987654321", 13 digits, printed "+55(11)98765-4321".
    if (d.size() > 12) {
        d = d.substr(0, 2) + SemZerosAEsquerda(d.substr(2));
    }
    switch (d.size()) {
    case 9:
        return Mascarar("*****-****", d);
    case 10: {
        // A toll-free number stored as "0800..." keeps its leading zero: "0800-123-4567".
        const auto inicio = fone.find_first_not_of(' ');
        // "0800 123 4567" has 10 digits once its zero is stripped. Its text starts with '0' and
        // digits 1–2 are "00", so the zero is put back before masking.
        if (inicio != std::string_view::npos && fone[inicio] == '0' && d.compare(1, 2, "00") == 0) {
            return Mascarar("****-***-****", "0" + d);
        }
        return Mascarar("(**)****-****", d);
    }
    case 11:
        return Mascarar("(**)*****-****", d);
    case 12:
        return Mascarar("+**(**)****-****", d);
    default:
        if (d.size() >= 13) {
            return Mascarar("+**(**)*****-****", d);
        }
        return Mascarar("****-****", d);
    }
}

std::string FormatarCEP(int cep) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", cep < 0 ? 0 : cep);
    const std::string s(buf);
    return s.substr(0, 5) + "-" + s.substr(5);
}

std::string FormatarCNPJouCPF(std::string_view documento) {
    std::string doc;
    for (const char c : documento) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            doc.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    if (doc.size() == 14) {
        return doc.substr(0, 2) + "." + doc.substr(2, 3) + "." + doc.substr(5, 3) + "/" +
               doc.substr(8, 4) + "-" + doc.substr(12, 2);
    }
    // Letters survive only in the 14-character case. On the CPF path they are dropped with the
    // punctuation, and a short number is left-padded with zeros to 11 digits.
    doc = Digitos(doc);
    if (doc.size() < 11) {
        doc.insert(0, 11 - doc.size(), '0');
    }
    return doc.substr(0, 3) + "." + doc.substr(3, 3) + "." + doc.substr(6, 3) + "-" +
           doc.substr(9, 2);
}

std::string FormatarPlaca(std::string_view placa) {
    std::string p;
    const auto ini = placa.find_first_not_of(" \t");
    if (ini != std::string_view::npos) {
        const auto fim = placa.find_last_not_of(" \t");
        for (const char c : placa.substr(ini, fim - ini + 1)) {
            p.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    // Three characters or fewer are returned as they are, without the dash.
    if (p.size() <= 3) {
        return p;
    }
    return p.substr(0, 3) + "-" + p.substr(3, 4);
}

std::string FormatarSerie(int serie) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", serie);
    return buf;
}

std::string FormatarNumeroMilhar(int numero) {
    char buf[24];
    // The sign is taken off before padding, so it neither counts as a digit nor gets grouped:
    // -1234 prints "-000.001.234".
    std::snprintf(buf, sizeof buf, "%09d", numero < 0 ? -numero : numero);
    return (numero < 0 ? "-" : "") + Agrupar(buf);
}

std::string FormatarPeso(const mdfe::Decimal& peso) {
    std::string s = peso.toString(4);
    std::string sinal;
    // The sign is split off here as well: "-1234.5000" becomes "-1.234,5000", with the integer
    // part grouped and the point turned into a comma.
    if (!s.empty() && s[0] == '-') {
        sinal = "-";
        s.erase(0, 1);
    }
    const auto ponto = s.find('.');
    return sinal + Agrupar(s.substr(0, ponto)) + "," + s.substr(ponto + 1);
}

std::string FormatarDataHoraCurta(const mdfe::DateTime& dataHora) {
    return dataHora.isNull() ? std::string() : dataHora.format("dd/mm/yyyy hh:nn:ss");
}

std::string QuebrarObservacao(std::string_view texto) {
    std::string r;
    // A single pass from left to right tries "<BR>" first at each position, so "A;B<br>C" gives
    // the three lines "A", "B" and "C".
    for (std::size_t i = 0; i < texto.size();) {
        if (i + 4 <= texto.size() && texto[i] == '<' &&
            (texto[i + 1] == 'B' || texto[i + 1] == 'b') &&
            (texto[i + 2] == 'R' || texto[i + 2] == 'r') && texto[i + 3] == '>') {
            r.push_back('\n');
            i += 4;
        } else {
            r.push_back(texto[i] == ';' ? '\n' : texto[i]);
            ++i;
        }
    }
    return r;
}

} // namespace varmet::report
