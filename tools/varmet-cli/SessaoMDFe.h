#pragma once

// What the lifecycle commands share: their options, the program folder's database opened as the
// desktop program opens it with the company started, the stored manifest row, the answer
// (text or --json) and the exit status (0 done, 1 refused by the authority, 2 usage, data or
// communication error).

#include "Comando.h"

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "mdfe/DateTime.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace varmet::cli {

inline constexpr int kFeito = 0;
inline constexpr int kRecusado = 1;
inline constexpr int kErro = 2;

// A failure of a command: its exit status and the message for standard error; cStat and
// xMotivo when the authority answered.
class ErroComando : public std::runtime_error {
public:
    ErroComando(int status, const std::string& mensagem, int cStat = 0, std::string xMotivo = {})
        : std::runtime_error(mensagem), status_(status), cStat_(cStat), xMotivo_(std::move(xMotivo)) {}
    int status() const { return status_; }
    int cStat() const { return cStat_; }
    const std::string& xMotivo() const { return xMotivo_; }

private:
    int status_;
    int cStat_;
    std::string xMotivo_;
};

// The command line after the command words: positional words, "--nome valor" for the names in
// comValor and "--nome" for those in semValor. Empty on anything else.
struct Opcoes {
    std::vector<std::string> posicionais;
    std::map<std::string, std::string> valores;
    std::set<std::string> marcas;
    bool tem(const std::string& nome) const { return valores.count(nome) || marcas.count(nome); }
    std::string valor(const std::string& nome) const;
};
std::optional<Opcoes> LerOpcoes(const std::vector<std::string>& args, const std::set<std::string>& comValor,
                                const std::set<std::string>& semValor = {"--json"});
std::optional<int> Inteiro(const std::string& texto);
// AAAA-MM-DD, a real date.
std::optional<mdfe::DateTime> LerData(const std::string& texto);
// An IBGE municipality code (7 digits, a known state); raises ErroComando (exit 2) otherwise.
int LerMunicipio(const std::string& texto);

// NUMERO --serie S --empresa ID of a manifest command.
struct Identificacao {
    int numero = 0;
    int serie = 0;
    int empresa = 0;
};
std::optional<Identificacao> LerIdentificacao(const Opcoes& o);

// A manifest row as stored.
struct LinhaMDFe {
    int numero = 0;
    int serie = 0;
    std::string situacao; // trimmed
    std::string chave;
    std::string protocolo;
    std::string xmlProtocolo;     // XML_STRING_PROTOCOLO
    std::string xmlCancProtocolo; // XML_CANC_PROTOCOLO
    std::string xMotivo;
    int cStat = 0;
};

// The program folder's database with company `empresa` started, and the manifest module with its
// engine; what the operations show is recorded, and their questions are answered yes (the
// command line is the operator's confirmation).
class SessaoMDFe {
public:
    // Raises ErroComando (exit 2) with the screens' message when the company cannot be started.
    explicit SessaoMDFe(int empresa);
    SessaoMDFe(const SessaoMDFe&) = delete;
    SessaoMDFe& operator=(const SessaoMDFe&) = delete;

    data::TdtmMDFE& dtm() { return dtm_; }
    config::DialogosRoteiro& dialogos() { return dialogos_; }
    // The stored row; raises ErroComando (exit 2, "MDF-e não encontrado ...") when there is none.
    LinhaMDFe Linha(int numero, int serie);
    // Raises ErroComando (exit 2) unless the row's situation is one of `situacoes`.
    static void ExigirSituacao(const LinhaMDFe& linha, const std::string& situacoes);
    // The text of the last message an operation showed (empty when none).
    std::string UltimaMensagem() const;

private:
    config::TconfigINI configuracao_;
    config::DialogosRoteiro dialogos_;
    data::TEmitenteClass emitente_;
    data::TMDFEclass numeros_;
    data::TdtmDefault dtmDefault_;
    data::TdtmMDFE dtm_;
};

// The authority's refusal of the event just sent (code and reason of the event, else of the
// batch); none when the exchange itself failed.
std::optional<std::pair<int, std::string>> RecusaDoEvento(data::TdtmMDFE& dtm);

// Runs an event operation (cancellation, closing) of the lifecycle: its errors become the
// command's, refused by the authority (1) when it answered, else exit 2.
void ExecutarEvento(data::TdtmMDFE& dtm, const std::function<bool()>& operacao);

// The body of an event command on an authorised manifest: the company's session, the stored row
// (which must be authorised, "E"), `operacao` run as ExecutarEvento runs it, and RespostaEvento.
nlohmann::json EventoDoAutorizado(Contexto& ctx, const Identificacao& id, std::ostream& texto,
                                  const std::function<void(SessaoMDFe&, const LinhaMDFe&)>& operacao);

// The answer of an event command (cancel, close) once the event is stored: the operation's
// message on standard error; the row with the event's status and protocol.
nlohmann::json RespostaEvento(Contexto& ctx, SessaoMDFe& s, const Identificacao& id, std::ostream& texto);

// The answer of a manifest command: key, situation, cStat, xMotivo and protocol.
nlohmann::json Resumo(const LinhaMDFe& linha, int cStat, const std::string& xMotivo);

// A message of the program for a terminal: its line breaks (CR LF or CR, as the screens use them)
// as new lines, without trailing ones.
std::string Terminal(const std::string& texto);

// Runs a command body: its text goes to standard output (or, with --json, the object it
// returns); an ErroComando or any other error goes to standard error with its exit status (with
// --json the object then carries "erro", and cStat and xMotivo when the authority answered).
int Executar(Contexto& ctx, bool json, const std::function<nlohmann::json(std::ostream& texto)>& corpo);

} // namespace varmet::cli
