// varmet-cli mdfe pagamento NUMERO --serie S --empresa ID --viagens QTD --viagem NUMERO
// [--arquivo PAGAMENTOS.json] [--json]: the "Pagamento da Operação" dialog's confirmation without
// the dialog. The event carries the manifest's payments; a file replaces them, and the
// replacement is committed only with the registered event.
//
// The file holds {"infPag": [...]}, one object per payment with the layout's names:
//   xNome, CNPJ | CPF | idEstrangeiro, vContrato, indAltoDesemp (true/false), indPag ("0" à vista,
//   "1" a prazo), vAdiant, indAntecipaAdiant (true/false), tpAntecip ("0", "1", "2"),
//   Comp: [{tpComp ("01" ... "04", "99"), vComp, xComp}],
//   infPrazo: [{nParcela, dVenc ("AAAA-MM-DD"), vParcela}],
//   infBanc: {codBanco, codAgencia} | {CNPJIPEF} | {PIX}
// Values are JSON numbers or texts ("1500.00"); codes are texts or numbers.

#include "SessaoMDFe.h"

#include "data/DataSet.h"
#include "data/Regras.h"
#include "lifecycle/EventosViagem.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/Decimal.h"

#include <fstream>
#include <iterator>
#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;
using nlohmann::json;

// Printed when the manifest identification, --viagens or --viagem is missing or unreadable.
constexpr const char* kUso = "uso: varmet-cli mdfe pagamento NUMERO --serie S --empresa ID --viagens QTD "
                             "--viagem NUMERO [--arquivo PAGAMENTOS.json] [--json]\n";

// One object of the file and where it is, for the messages ("Pagamento 2, componente 1").
class Objeto {
public:
    // Rejects anything that is not an object, and any key outside campos, so a misspelt field
    // fails instead of being ignored: "vContratos" gives "Pagamento 1: campo desconhecido ...".
    Objeto(const json& j, std::string onde, std::initializer_list<const char*> campos) : j_(j), onde_(std::move(onde)) {
        if (!j.is_object()) falha("informe um objeto JSON.");
        for (const auto& [nome, valor] : j.items()) {
            bool conhecido = false;
            for (const char* c : campos) conhecido = conhecido || nome == c;
            if (!conhecido) falha("campo desconhecido \"" + nome + "\".");
        }
    }
    const std::string& onde() const { return onde_; }
    // A key that is present with a null value counts as absent for every reader below.
    bool tem(const char* nome) const { return j_.contains(nome) && !j_.at(nome).is_null(); }
    const json& at(const char* nome) const { return j_.at(nome); }

    // Every validation failure passes through here, so each message starts with the object's
    // location.
    [[noreturn]] void falha(const std::string& mensagem) const { throw ErroComando(kErro, onde_ + ": " + mensagem); }

    std::optional<std::string> texto(const char* nome) const {
        if (!tem(nome)) return std::nullopt;
        if (!at(nome).is_string()) falha("\"" + std::string(nome) + "\" deve ser um texto.");
        return at(nome).get<std::string>();
    }
    // Up to 13 whole digits and 2 decimals, not negative (the layout's money).
    std::optional<mdfe::Decimal> valor(const char* nome) const {
        if (!tem(nome)) return std::nullopt;
        const json& v = at(nome);
        // A JSON number is re-serialised with dump, so 1500.5 and "1500.5" take the same parse;
        // "1500.005" is refused for having three decimals.
        const std::string bruto = v.is_string() ? v.get<std::string>() : v.dump();
        const auto d = v.is_string() || v.is_number() ? mdfe::Decimal::parse(bruto) : std::nullopt;
        if (!d || d->isNegative() || d->integerDigits() > 13 || d->fractionDigits() > 2)
            falha("\"" + std::string(nome) + "\" deve ser um valor de até 13 dígitos e 2 casas decimais: " + bruto);
        return d;
    }
    // A layout code of E as its 0-based ordinal (the stored form).
    template <class E>
    std::optional<int> codigo(const char* nome) const {
        if (!tem(nome)) return std::nullopt;
        const json& v = at(nome);
        std::optional<E> e;
        if (v.is_string()) {
            // String codes must match a layout code exactly.
            e = mdfe::TryFromCode<E>(v.get<std::string>());
        } else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
            const std::string n = std::to_string(v.get<std::int64_t>());
            e = mdfe::TryFromCode<E>(n);
            // A non-negative integer is tried as its digits, then with one leading zero, so 1 can
            // match "1" or "01". Negative numbers, fractions and booleans fail.
            if (!e) e = mdfe::TryFromCode<E>("0" + n);
        }
        if (!e) falha("\"" + std::string(nome) + "\" não é um código válido: " + v.dump());
        // The stored value is the enum's ordinal, not the code text.
        return static_cast<int>(*e);
    }
    bool indicador(const char* nome) const {
        // An absent indicator reads as false.
        if (!tem(nome)) return false;
        if (!at(nome).is_boolean()) falha("\"" + std::string(nome) + "\" deve ser true ou false.");
        return at(nome).get<bool>();
    }
    std::optional<mdfe::DateTime> data(const char* nome) const {
        const auto t = texto(nome);
        if (!t) return std::nullopt;
        const auto d = LerData(*t);
        if (!d) falha("\"" + std::string(nome) + "\" deve ser uma data AAAA-MM-DD: " + *t);
        return d;
    }
    std::optional<int> inteiro(const char* nome) const {
        if (!tem(nome)) return std::nullopt;
        if (!at(nome).is_number_integer()) falha("\"" + std::string(nome) + "\" deve ser um número inteiro.");
        return at(nome).get<int>();
    }
    const json& lista(const char* nome) const {
        // The static empty array lets callers iterate a missing list through the returned
        // reference.
        static const json vazia = json::array();
        if (!tem(nome)) return vazia;
        if (!at(nome).is_array()) falha("\"" + std::string(nome) + "\" deve ser uma lista.");
        return at(nome);
    }

private:
    // Held by reference, so an Objeto must not outlive the JSON it was built from.
    const json& j_;
    std::string onde_;
};

// Writes only a present value and leaves the field untouched otherwise; the type picks the setter,
// and any other type is set as an integer.
template <class T>
void Por(data::Field& f, const std::optional<T>& v) {
    if (!v) return;
    if constexpr (std::is_same_v<T, std::string>) {
        f.setString(*v);
    } else if constexpr (std::is_same_v<T, mdfe::Decimal>) {
        f.setDecimal(*v);
    } else if constexpr (std::is_same_v<T, mdfe::DateTime>) {
        f.setDateTime(*v);
    } else {
        f.setInteger(*v);
    }
}

// Posts the row with the data module's rules; a refusal names the object.
void Postar(data::DataSet& ds, const Objeto& o) {
    try {
        ds.post();
    } catch (const std::exception& e) {
        std::string mensagem = Terminal(e.what());
        // Leading newlines are dropped so the message continues on the same line as the location
        // prefix.
        mensagem.erase(0, mensagem.find_first_not_of('\n'));
        throw ErroComando(kErro, o.onde() + ": " + mensagem);
    }
}

void GravarPagamento(data::TdtmMDFE& dtm, const json& j, const std::string& onde) {
    const Objeto p(j, onde,
                   {"xNome", "CNPJ", "CPF", "idEstrangeiro", "Comp", "vContrato", "indAltoDesemp", "indPag",
                    "vAdiant", "indAntecipaAdiant", "infPrazo", "tpAntecip", "infBanc"});
    // Zero or one identifier is accepted; two or more are refused.
    if (int(p.tem("CNPJ")) + int(p.tem("CPF")) + int(p.tem("idEstrangeiro")) > 1)
        p.falha("informe somente um de \"CNPJ\", \"CPF\" ou \"idEstrangeiro\".");
    // Stored without punctuation, as the entry screen stores it.
    std::optional<std::string> documento;
    if (const auto cpf = p.texto("CPF")) {
        documento = data::SomenteNumeros(*cpf);
        const std::string erro = data::ErroCPF(*documento);
        if (!erro.empty()) p.falha(erro);
    } else if (const auto cnpj = p.texto("CNPJ")) {
        documento = data::SomenteNumerosCNPJ(*cnpj);
        const std::string erro = data::ErroCNPJ(*documento);
        if (!erro.empty()) p.falha(erro);
    }

    // The payment row is posted first, and its component and installment rows are appended after
    // it.
    data::DataSet& pag = dtm.tabMDFE_PAGAMENTO;
    pag.append();
    Por(pag.field("NOME"), p.texto("xNome"));
    Por(pag.field("CNPJCPF"), documento);
    Por(pag.field("ID_ESTRANGEIRO"), p.texto("idEstrangeiro"));
    Por(pag.field("VALOR_CONTRATO"), p.valor("vContrato"));
    // Indicators are stored as "S" or "N"; an absent indicator stores "N".
    pag.field("ALTO_DESEMPENHO").setString(p.indicador("indAltoDesemp") ? "S" : "N");
    Por(pag.field("ID_FORMA_PAGAMENTO"), p.codigo<mdfe::TIndPag>("indPag"));
    Por(pag.field("VALOR_ADIANTAMENTO"), p.valor("vAdiant"));
    pag.field("ANTECIPA_ADIANTAMENTO").setString(p.indicador("indAntecipaAdiant") ? "S" : "N");
    Por(pag.field("ID_TIPO_ANTECIPACAO"), p.codigo<mdfe::TTpAntecip>("tpAntecip"));
    // Bank data is read only as text and accepts only these four keys.
    if (p.tem("infBanc")) {
        const Objeto b(p.at("infBanc"), onde + ", infBanc", {"codBanco", "codAgencia", "CNPJIPEF", "PIX"});
        Por(pag.field("BANCO"), b.texto("codBanco"));
        Por(pag.field("AGENCIA"), b.texto("codAgencia"));
        Por(pag.field("CNPJ_IPEF"), b.texto("CNPJIPEF"));
        Por(pag.field("PIX"), b.texto("PIX"));
    }
    Postar(pag, p);

    // Counts from 1 within each list and restarts for the installments, so messages read
    // "Pagamento 2, parcela 1".
    int n = 0;
    for (const json& jc : p.lista("Comp")) {
        const Objeto c(jc, onde + ", componente " + std::to_string(++n), {"tpComp", "vComp", "xComp"});
        data::DataSet& comp = dtm.tabMDFE_PAGAMENTO_COMP;
        comp.append();
        Por(comp.field("ID_TIPO"), c.codigo<mdfe::TComp>("tpComp"));
        Por(comp.field("VALOR"), c.valor("vComp"));
        Por(comp.field("DESCRICAO"), c.texto("xComp"));
        Postar(comp, c);
    }
    n = 0;
    for (const json& jp : p.lista("infPrazo")) {
        const Objeto c(jp, onde + ", parcela " + std::to_string(++n), {"nParcela", "dVenc", "vParcela"});
        data::DataSet& prazo = dtm.tabMDFE_PAGAMENTO_PRAZO;
        prazo.append();
        Por(prazo.field("PARCELA"), c.inteiro("nParcela"));
        Por(prazo.field("VENCIMENTO"), c.data("dVenc"));
        Por(prazo.field("VALOR"), c.valor("vParcela"));
        Postar(prazo, c);
    }
}

// The payments of the file, read whole before anything is written.
json LerArquivo(const std::string& caminho) {
    // Binary mode keeps the bytes exactly as they are, so the offsets in the parse error match the
    // content.
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw ErroComando(kErro, "Não foi possível ler o arquivo " + caminho + ".");
    const std::string conteudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    json j;
    try {
        j = json::parse(conteudo);
    } catch (const json::parse_error& e) {
        std::size_t linha = 1, coluna = 1;
        for (std::size_t i = 0; i + 1 < e.byte && i < conteudo.size(); ++i) {
            coluna = conteudo[i] == '\n' ? 1 : coluna + 1;
            linha += conteudo[i] == '\n';
        }
        throw ErroComando(kErro, "O arquivo " + caminho + " não contém um JSON válido (linha " +
                                     std::to_string(linha) + ", coluna " + std::to_string(coluna) + ").");
    }
    // The root object may hold only infPag.
    const Objeto raiz(j, caminho, {"infPag"});
    if (!raiz.tem("infPag") || !raiz.at("infPag").is_array())
        raiz.falha("informe a lista de pagamentos em \"infPag\".");
    // Returned by value, so the array is copied out of the local document.
    return raiz.at("infPag");
}

// The manifest open for editing in the data module, as the dialog opens it; what was not
// committed is undone when it goes.
class ManifestoEmEdicao {
public:
    // Reopens tabMDFE on the requested number with the editing series set first, as the parameter
    // query needs.
    ManifestoEmEdicao(data::TdtmMDFE& dtm, int numero, int serie) : dtm_(dtm) {
        dtm.tabMDFE.close();
        dtm.SetSerieEdicao(serie);
        dtm.tabMDFE.setParam("ID_MDFE", numero);
        dtm.tabMDFE.open();
    }
    // Runs even when an exception leaves the callback: it cancels pending edits, rolls back
    // whatever was not committed, closes the manifest and clears the editing series.
    ~ManifestoEmEdicao() {
        // Pending edits are cancelled detail tables first: installments, then components, then
        // payments.
        for (data::DataSet* ds : {&dtm_.tabMDFE_PAGAMENTO_PRAZO, &dtm_.tabMDFE_PAGAMENTO_COMP, &dtm_.tabMDFE_PAGAMENTO}) {
            if (ds->editing()) ds->cancel();
        }
        dtm_.dtmDefault().cnx_BD.RollbackRetaining();
        dtm_.tabMDFE.close();
        dtm_.SetSerieEdicao(std::nullopt);
    }
    ManifestoEmEdicao(const ManifestoEmEdicao&) = delete;
    ManifestoEmEdicao& operator=(const ManifestoEmEdicao&) = delete;

private:
    data::TdtmMDFE& dtm_;
};

int pagamento(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--serie", "--empresa", "--viagens", "--viagem", "--arquivo"});
    const auto id = o ? LerIdentificacao(*o) : std::nullopt;
    const auto quantidade = o ? Inteiro(o->valor("--viagens")) : std::nullopt;
    const auto numero = o ? Inteiro(o->valor("--viagem")) : std::nullopt;
    if (!id || !quantidade || !numero) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        // The file is read and validated before the event starts, so a malformed file fails before
        // any manifest is opened.
        const std::optional<json> arquivo =
            o->tem("--arquivo") ? std::optional<json>(LerArquivo(o->valor("--arquivo"))) : std::nullopt;
        return EventoDoAutorizado(ctx, *id, texto, [&](SessaoMDFe& s, const LinhaMDFe& antes) {
            data::TdtmMDFE& dtm = s.dtm();
            // The guard lasts for the whole callback, which includes the event registration below.
            const ManifestoEmEdicao manifesto(dtm, id->numero, id->serie);
            if (arquivo) {
                data::DataSet& pagamentos = dtm.tabMDFE_PAGAMENTO;
                // Only with --arquivo: every current payment is removed by deleting the first row
                // until the table is empty, and then the file's payments are written.
                while (!pagamentos.isEmpty()) {
                    pagamentos.first();
                    pagamentos.deleteRecord();
                }
                int n = 0;
                for (const json& p : *arquivo) GravarPagamento(dtm, p, "Pagamento " + std::to_string(++n));
            }
            // Registers the event from the authorised protocol XML, with the trip count and the
            // trip number.
            lifecycle::InformarPagamento(dtm, antes.xmlProtocolo, {*quantidade, *numero});
        });
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "pagamento"},
     "mdfe pagamento NUMERO --serie S --empresa ID --viagens QTD --viagem NUMERO [--arquivo PAGAMENTOS.json] "
     "[--json]   informa o pagamento da operação (os pagamentos do manifesto, ou os do arquivo)",
     pagamento});

} // namespace
