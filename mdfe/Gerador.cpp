/*
 * Builds XML as text by appending to ArquivoFormatoXML. wGrupo opens and closes groups and keeps
 * two pieces of shared state: caminho_, the path of open groups that alerts print as %TAGNIVEL%,
 * and nivel_, the indentation level. wCampo formats one value by its field kind, checks its
 * occurrence and UTF-8 length, and records any problem through wAlerta before it writes the
 * element; with SomenteValidar it writes nothing but still updates the path, the level and the
 * alerts. The CNPJ/CPF helpers clean and pad a number, write it through wCampo and then add a
 * validity alert. PosicaoAtual and VoltarPara save and restore the text, alert, path and level
 * state, and SalvarArquivo writes one buffer to disk.
 */
#include "mdfe/Gerador.h"

#include "mdfe/Documentos.h"
#include "mdfe/TextoXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <system_error>

namespace varmet::mdfe {

namespace {

using enum TpcnTipoCampo;

// Alert texts that become %MSG%; wCampo compares the chosen alert with kNenhumValor by content to
// decide whether to append the raw value in brackets.
constexpr std::string_view kNenhumValor = "Nenhum valor informado";
constexpr std::string_view kMenor = "Tamanho menor que o mínimo permitido";
constexpr std::string_view kMaior = "Tamanho maior que o máximo permitido";
constexpr std::string_view kInvalido = "Conteúdo inválido";

// True when `texto` begins with one of the non-empty items of a "|a|b|" list.
bool beginsWithListed(std::string_view texto, std::string_view lista) {
    // Example: lista "|det|" gives an empty first item, which is skipped, and then "det", which
    // matches any texto starting with "det".
    while (!lista.empty()) {
        const auto bar = lista.find('|');
        const std::string_view item = lista.substr(0, bar);
        if (!item.empty() && texto.substr(0, item.size()) == item) {
            return true;
        }
        // A final item without a trailing bar is still checked once before the loop ends.
        if (bar == std::string_view::npos) {
            break;
        }
        lista.remove_prefix(bar + 1);
    }
    return false;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position, so nothing is replaced.
    if (from.empty()) {
        return;
    }
    std::size_t pos = s.find(from);
    while (pos != std::string::npos) {
        s.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains `from` is not
        // scanned again.
        pos = s.find(from, pos + to.size());
    }
}

void padZeros(std::string& s, int min) {
    // A negative minimum counts as zero; zeros go on the left and longer text is left unchanged,
    // e.g. "42" with min 5 becomes "00042".
    const auto n = static_cast<std::size_t>(std::max(min, 0));
    if (s.size() < n) {
        s.insert(0, n - s.size(), '0');
    }
}

void putDigits(std::string& out, int value, int width) {
    char buf[12];
    int n = 0;
    // Digits are collected in reverse order in buf and emitted backwards; width counts digits only
    // and the sign goes before the zeros, so -5 with width 3 gives "-005".
    unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    if (value < 0) {
        out += '-';
    }
    for (int k = n; k < width; ++k) {
        out += '0';
    }
    while (n > 0) {
        out += buf[--n];
    }
}

// The integer of a value; nullopt when it is no integer.
std::optional<std::int64_t> integerOf(const Valor& valor) {
    // A bool gives 1 or 0. A string is trimmed, and a leading '+' is skipped because from_chars
    // rejects it; the whole remaining text must parse, so " +7 " gives 7 and "12a" gives nullopt.
    // A Decimal counts only when it has no fraction digits.
    const auto& d = valor.dados();
    if (const auto* i = std::get_if<std::int64_t>(&d)) {
        return *i;
    }
    if (const auto* b = std::get_if<bool>(&d)) {
        return *b ? 1 : 0;
    }
    if (const auto* s = std::get_if<std::string>(&d)) {
        const std::string_view t = TrimBlanks(*s);
        std::int64_t v = 0;
        const char* first = t.data();
        const char* last = t.data() + t.size();
        if (!t.empty() && *first == '+') {
            ++first;
        }
        const auto res = std::from_chars(first, last, v);
        if (res.ec == std::errc() && res.ptr == last && first != last) {
            return v;
        }
        return std::nullopt;
    }
    if (const auto* x = std::get_if<Decimal>(&d)) {
        if (x->fractionDigits() == 0) {
            return x->truncated();
        }
        return std::nullopt;
    }
    if (const auto* x = std::get_if<double>(&d)) {
        // Only finite, integral doubles below 9.2e18 in magnitude are cast, which keeps the
        // conversion inside the int64 range.
        if (std::isfinite(*x) && *x == std::trunc(*x) && std::fabs(*x) < 9.2e18) {
            return static_cast<std::int64_t>(*x);
        }
    }
    return std::nullopt;
}

// Decimal places of each decimal field kind; -1 for the other kinds, which wCampo never asks for
// here.
int decimalsOf(TpcnTipoCampo tipo) {
    switch (tipo) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe6: return 6;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return -1;
    }
}

} // namespace

void TGerador::indent() {
    // Adds nivel_ times TamanhoIdentacao spaces, with a negative size counted as zero; nothing is
    // added without IdentarXML.
    if (Opcoes.IdentarXML && nivel_ > 0) {
        ArquivoFormatoXML.append(
            static_cast<std::size_t>(nivel_) * static_cast<std::size_t>(std::max(Opcoes.TamanhoIdentacao, 0)),
            ' ');
    }
}

void TGerador::endLine() {
    if (Opcoes.IdentarXML) {
        // Line breaks are written only when indenting, so compact output is a single line.
        ArquivoFormatoXML.append("\r\n");
    }
}

void TGerador::gtNivel(std::string_view ID) {
    IDNivel.assign(ID);
    // Only ASCII letters are upper-cased; other bytes are copied unchanged.
    for (char& c : IDNivel) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

TGerador::Posicao TGerador::PosicaoAtual() const {
    // Stores sizes rather than copies of the text and alerts, so VoltarPara can only cut back to
    // them.
    return {ArquivoFormatoXML.size(), ListaDeAlertas.size(), caminho_, IDNivel, nivel_};
}

void TGerador::VoltarPara(const Posicao& posicao) {
    // std::min keeps a position taken after a later cut from growing the buffers.
    ArquivoFormatoXML.resize(std::min(posicao.tamanho, ArquivoFormatoXML.size()));
    ListaDeAlertas.resize(std::min(posicao.alertas, ListaDeAlertas.size()));
    caminho_ = posicao.caminho;
    IDNivel = posicao.idNivel;
    nivel_ = posicao.nivel;
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
    // A leading '/' marks a closing tag; corpo is the tag text without it.
    const bool fecha = !TAG.empty() && TAG.front() == '/';
    const std::string_view corpo = fecha ? TAG.substr(1) : TAG;
    gtNivel(ID);

    // Groups whose text starts with an item of foraDoCaminho_ never change caminho_. An opening
    // adds "<" + Prefixo + name + ">", where the name ends at the first space, so "infEvento
    // Id=\"X\"" adds "<infEvento>". Closing any "det..." group cuts the path from the first "<det"
    // entry to its end. Other closings erase the first, outermost matching entry.
    if (!beginsWithListed(TAG, foraDoCaminho_)) {
        std::string nome = Prefixo;
        nome.append(corpo.substr(0, corpo.find(' ')));
        if (!fecha) {
            caminho_ += '<';
            caminho_ += nome;
            caminho_ += '>';
        } else if (corpo.substr(0, 3) == "det") {
            const auto p = caminho_.find("<" + Prefixo + "det");
            if (p != std::string::npos) {
                caminho_.resize(p);
            }
        } else {
            const std::string entrada = "<" + nome + ">";
            const auto p = caminho_.find(entrada);
            if (p != std::string::npos) {
                caminho_.erase(p, entrada.size());
            }
        }
    }

    // A closing tag with Identar steps out one level before it is written, so it lines up with its
    // opening; a tag listed in semIdentacao_ also steps out before it is written.
    if ((Identar && fecha) || beginsWithListed(TAG, semIdentacao_)) {
        --nivel_;
    }
    // Path and level are kept up to date even when only validating, so alerts still show the right
    // group path.
    if (!Opcoes.SomenteValidar) {
        indent();
        ArquivoFormatoXML += '<';
        if (fecha) {
            ArquivoFormatoXML += '/';
        }
        ArquivoFormatoXML += Prefixo;
        ArquivoFormatoXML += corpo;
        ArquivoFormatoXML += '>';
        endLine();
    }
    // With Identar false, for example for the XML declaration, the level does not change.
    if (Identar && !fecha) {
        ++nivel_;
    }
}

void TGerador::emptyElement(std::string_view tag, std::string_view atributo) {
    // Used for mandatory fields with no value; the attribute is kept, and
    // TagVaziaNoFormatoResumido chooses between the short and the paired form.
    indent();
    ArquivoFormatoXML += '<';
    ArquivoFormatoXML += tag;
    if (!atributo.empty()) {
        ArquivoFormatoXML += ' ';
        ArquivoFormatoXML += atributo;
    }
    if (Opcoes.TagVaziaNoFormatoResumido) {
        ArquivoFormatoXML += "/>";
    } else {
        ArquivoFormatoXML += "></";
        ArquivoFormatoXML += tag;
        ArquivoFormatoXML += '>';
    }
    endLine();
}

void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min,
                      int max, int ocorrencias, const Valor& valor, std::string_view Descricao,
                      bool ParseTextoXML, std::string_view Atributo) {
    // A negative occurrence count skips the field entirely, with no alert.
    if (ocorrencias < 0) {
        return;
    }
    ID = TrimBlanks(ID);
    Atributo = TrimBlanks(Atributo);
    // tag is a view into the member tagBuf_, so it stays valid only until the next wCampo call.
    tagBuf_ = Prefixo;
    tagBuf_.append(TrimBlanks(TAG));
    const std::string_view tag = tagBuf_;
    // Only exactly 1 makes the field mandatory; every other non-negative count is optional.
    const bool obrigatorio = ocorrencias == 1;

    // The formatted text is either a view of the value's own text or kept in textoBuf_.
    std::string_view texto;
    bool vazio = false;
    // Uses a view of the value's own string when it holds one; otherwise the value is converted
    // into textoBuf_.
    auto ownText = [&]() -> std::string_view {
        if (const std::string* s = valor.texto()) {
            return *s;
        }
        textoBuf_ = valor.asString();
        return textoBuf_;
    };
    // Emptiness comes from a null date for date kinds; for time-only kinds 00:00:00 counts as no
    // value. Vencimento gives day/month/year with slashes.
    auto formatDate = [&](bool data, bool hora, bool separadores, bool vencimento) {
        const DateTime d = valor.asDateTime();
        textoBuf_.clear();
        if (vencimento) {
            putDigits(textoBuf_, d.day(), 2);
            textoBuf_ += '/';
            putDigits(textoBuf_, d.month(), 2);
            textoBuf_ += '/';
            putDigits(textoBuf_, d.year(), 4);
        } else {
            if (data) {
                putDigits(textoBuf_, d.year(), 4);
                if (separadores) {
                    textoBuf_ += '-';
                }
                putDigits(textoBuf_, d.month(), 2);
                if (separadores) {
                    textoBuf_ += '-';
                }
                putDigits(textoBuf_, d.day(), 2);
            }
            if (data && hora) {
                textoBuf_ += 'T';
            }
            if (hora) {
                putDigits(textoBuf_, d.hour(), 2);
                if (separadores) {
                    textoBuf_ += ':';
                }
                putDigits(textoBuf_, d.minute(), 2);
                if (separadores) {
                    textoBuf_ += ':';
                }
                putDigits(textoBuf_, d.second(), 2);
            }
        }
        texto = textoBuf_;
        if (data || vencimento) {
            vazio = d.date().isNull();
        } else {
            vazio = d.hour() == 0 && d.minute() == 0 && d.second() == 0;
        }
    };

    switch (Tipo) {
    case tcStr:
        texto = TrimBlanks(ownText());
        vazio = texto.empty();
        break;
    case tcStrOrig:
        texto = ownText();
        vazio = texto.empty();
        break;
    // Left-pads to min, e.g. "42" with min 4 becomes "0042"; vazio is taken before padding, so
    // blank text still counts as empty.
    case tcNumStr: {
        const std::string_view t = TrimBlanks(ownText());
        vazio = t.empty();
        if (static_cast<int>(t.size()) < min) {
            std::string padded(t);
            padZeros(padded, min);
            textoBuf_.swap(padded);
            texto = textoBuf_;
        } else {
            texto = t;
        }
        break;
    }
    case tcInt: {
        // A value that is not an integer is written as 0; zero is empty only for optional fields,
        // so a mandatory zero is written, e.g. 7 with min 3 becomes "007".
        const std::int64_t v = integerOf(valor).value_or(0);
        textoBuf_ = std::to_string(v);
        padZeros(textoBuf_, min);
        texto = textoBuf_;
        vazio = v == 0 && ocorrencias == 0;
        break;
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
        const int casas = decimalsOf(Tipo);
        // Without SuprimirDecimais, min and max are widened by one so that the decimal separator
        // is not counted against the limits.
        if (!Opcoes.SuprimirDecimais) {
            ++min;
            ++max;
        }
        const auto& d = valor.dados();
        bool zero = false;
        const std::string mascara = FloatMask(casas);
        // Non-finite doubles fall through to the branch below and, matching no other kind, are
        // written as zero.
        if (const auto* x = std::get_if<double>(&d); x && std::isfinite(*x)) {
            zero = *x == 0;
            if (Opcoes.SuprimirDecimais && *x == std::trunc(*x)) {
                textoBuf_ = FormatWithDecimalChar(*x, "0", Opcoes.DecimalChar);
            } else {
                textoBuf_ = FormatWithDecimalChar(*x, mascara, Opcoes.DecimalChar);
            }
        } else {
            std::optional<Decimal> numero;
            if (const auto* y = std::get_if<Decimal>(&d)) {
                numero = *y;
            } else if (const auto* i = std::get_if<std::int64_t>(&d)) {
                numero = Decimal(*i);
            } else if (const auto* s = std::get_if<std::string>(&d)) {
                numero = Decimal::parse(*s);
            }
            if (numero) {
                zero = numero->isZero();
                if (Opcoes.SuprimirDecimais && numero->fractionDigits() == 0) {
                    textoBuf_ = FormatWithDecimalChar(*numero, "0", Opcoes.DecimalChar);
                } else {
                    textoBuf_ = FormatWithDecimalChar(*numero, mascara, Opcoes.DecimalChar);
                }
            } else {
                // Not a number: written as zero.
                zero = true;
                textoBuf_ = "0";
                textoBuf_ += Opcoes.DecimalChar;
                textoBuf_ += "00";
            }
        }
        // Padding counts the separator, since it pads the whole formatted text.
        padZeros(textoBuf_, min);
        texto = textoBuf_;
        vazio = zero && ocorrencias == 0;
        break;
    }
    case tcDat:
        formatDate(true, false, true, false);
        break;
    case tcDatCFe:
        formatDate(true, false, false, false);
        break;
    case tcDatHor:
        formatDate(true, true, true, false);
        break;
    case tcHor:
        formatDate(false, true, true, false);
        break;
    case tcHorCFe:
        formatDate(false, true, false, false);
        break;
    case tcDatVcto:
        formatDate(false, false, false, true);
        break;
    case tcEsp:
        texto = TrimBlanks(ownText());
        vazio = texto.empty();
        // The text is written even when it holds non-digits; only an alert is added.
        if (!AllDigits(texto)) {
            wAlerta(ID, tag, Descricao, kInvalido);
        }
        break;
    case tcBoolStr:
        texto = valor.asBool() ? "true" : "false";
        vazio = false;
        break;
    case tcDatHorCFe:
        texto = {};
        vazio = false;
        break;
    }

    // At most one length alert.
    if (!(vazio && !obrigatorio)) {
        const auto tamanho = static_cast<long long>(Utf8Length(texto));
        std::string_view alerta;
        if (obrigatorio && vazio && min > 0) {
            alerta = kNenhumValor;
        } else if (!vazio && tamanho < min) {
            alerta = kMenor;
        }
        if (tamanho > max) {
            alerta = kMaior;
        }
        if (!alerta.empty()) {
            if (alerta != kNenhumValor && !vazio) {
                std::string comValor(alerta);
                comValor += " [";
                // The bracketed text is the raw value, not the formatted text.
                comValor += valor.asString();
                comValor += ']';
                wAlerta(ID, tag, Descricao, comValor);
            } else {
                wAlerta(ID, tag, Descricao, alerta);
            }
        }
    }

    if (Opcoes.SomenteValidar) {
        return;
    }
    // A mandatory field with no value is still written, as an empty element.
    if (obrigatorio && vazio) {
        emptyElement(tag, Atributo);
        return;
    }
    if (vazio) {
        return;
    }
    indent();
    std::string& out = ArquivoFormatoXML;
    out += '<';
    out += tag;
    if (!Atributo.empty()) {
        out += ' ';
        out += Atributo;
    }
    out += '>';
    // Without ParseTextoXML the text is appended unfiltered.
    if (ParseTextoXML) {
        FilterXmlText(texto, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos, Opcoes.QuebraLinha, out);
    } else {
        out += texto;
    }
    out += "</";
    out += tag;
    out += '>';
    endLine();
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2,
                             std::string_view CNPJCPF, bool obrigatorio, bool PreencheZeros) {
    // A CNPJ may carry letters; they are kept (a CPF with letters fails its check).
    std::string numero = DigitsAndLetters(TrimBlanks(CNPJCPF));
    const std::size_t tamanho = numero.size();
    // Length 12 or more, or none, is written as CNPJ; 1 to 11 characters are written as CPF.
    if (tamanho >= 12 || tamanho == 0) {
        // An empty optional value stays empty, so wCampo omits it and no validity check runs.
        if (PreencheZeros && (tamanho > 0 || obrigatorio) && tamanho != 14) {
            padZeros(numero, 14);
        }
        wCampo(tcStr, ID1, "CNPJ", 0, 14, obrigatorio ? 1 : 0, numero);
        if (!numero.empty() && !IsValidCnpj(numero)) {
            wAlerta(ID1, "CNPJ", "CNPJ", kInvalido);
        }
    } else {
        if (PreencheZeros) {
            padZeros(numero, 11);
        }
        wCampo(tcStr, ID2, "CPF", 0, 11, obrigatorio ? 1 : 0, numero);
        if (!IsValidCpf(numero)) {
            wAlerta(ID2, "CPF", "CPF", kInvalido);
        }
    }
    // Reached when padding is off or the value has more than 14 characters, e.g. 15 characters
    // also trigger the CNPJ max-length alert.
    if (!numero.empty() && numero.size() != 11 && numero.size() != 14) {
        std::string id(ID1);
        id += '-';
        id += ID2;
        wAlerta(id, "CNPJ-CPF", "CNPJ/CPF", kInvalido);
    }
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais,
                          bool obrigatorio) {
    // For any cPais other than 1058, a mandatory empty CNPJ element is written and no check runs.
    if (cPais != 1058) {
        wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
        return;
    }
    const std::string numero = DigitsAndLetters(CNPJ);
    // Letters switch the kind to tcStr, so tcEsp's digits-only alert does not fire for them.
    const bool letras = !numero.empty() && !AllDigits(numero);
    // An alphanumeric CNPJ is written as text; the check below still validates it.
    wCampo(letras ? tcStr : tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ(MF)");
    if (!numero.empty() && !IsValidCnpj(numero)) {
        wAlerta(ID, "CNPJ", "CNPJ(MF)", kInvalido);
    }
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio) {
    if (cPais != 1058) {
        wCampo(tcStr, ID, "CPF", 0, 0, 1, "");
        return;
    }
    const std::string numero = DigitsOnly(CPF);
    wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, numero, "CPF");
    if (!numero.empty() && !IsValidCpf(numero)) {
        wAlerta(ID, "CPF", "CPF", kInvalido);
    }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
    // Blank alerts are dropped.
    if (TrimBlanks(Alerta).empty()) {
        return;
    }
    std::string texto = Opcoes.FormatoAlerta;
    // Placeholders are replaced in sequence, so each later pass also scans text inserted by
    // earlier ones.
    replaceAll(texto, "%TAGNIVEL%", caminho_);
    replaceAll(texto, "%TAG%", TAG);
    replaceAll(texto, "%ID%", ID);
    replaceAll(texto, "%MSG%", Alerta);
    replaceAll(texto, "%DESCRICAO%", TrimBlanks(Descricao));
    ListaDeAlertas.push_back(std::move(texto));
}

void TGerador::wTexto(std::string_view Texto) {
    // Raw text, with no escaping and no indentation.
    if (!Opcoes.SomenteValidar) {
        ArquivoFormatoXML += Texto;
    }
}

bool TGerador::SalvarArquivo(const std::filesystem::path& CaminhoArquivo,
                             TpcnFormatoGravacao FormatoGravacao) const {
    const std::string& conteudo =
        FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    // The temporary file is the target name plus ".tmp"; any existing one is truncated.
    std::filesystem::path temporario = CaminhoArquivo;
    temporario += ".tmp";
    {
        std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
        if (!f) {
            return false;
        }
        f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
        // Checking the stream after close catches errors from flushing the last buffered data.
        f.close();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(temporario, ec);
            return false;
        }
    }
    std::error_code ec;
    // Only a complete temporary file is renamed into place; if the rename fails, the temporary
    // file is removed.
    std::filesystem::rename(temporario, CaminhoArquivo, ec);
    if (ec) {
        std::filesystem::remove(temporario, ec);
        return false;
    }
    return true;
}

} // namespace varmet::mdfe
