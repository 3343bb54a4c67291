// varmet-cli empresa certificado --empresa ID --certificado SERIE [--senha-arquivo F] [--uf UF]
// [--ambiente 1|2]: the company's MDF-e certificate and service settings, as the settings screen
// stores them (the password protected with the program's key file).

#include "SenhaCli.h"
#include "SessaoMDFe.h"

#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "mdfe/UF.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

constexpr const char* kUso = "uso: varmet-cli empresa certificado --empresa ID --certificado SERIE "
                             "[--senha-arquivo F] [--uf UF] [--ambiente 1|2]\n"
                             "     (sem --senha-arquivo a senha é lida da entrada padrão; ambiente 1 = produção, "
                             "2 = homologação)\n";

int certificado(Contexto& ctx) {
    // No flags are allowed, so even --json is rejected as an unknown option.
    const auto o = LerOpcoes(ctx.args, {"--empresa", "--certificado", "--senha-arquivo", "--uf", "--ambiente"}, {});
    // A failed read leaves empresa empty, so the usage message is printed. Positional words are
    // rejected as well.
    const auto empresa = o && o->posicionais.empty() ? Inteiro(o->valor("--empresa")) : std::nullopt;
    const std::string ambiente = o ? o->valor("--ambiente") : std::string();
    if (!empresa || !o->tem("--certificado") || (o->tem("--ambiente") && ambiente != "1" && ambiente != "2") ||
        (o->tem("--uf") && !mdfe::IsValidStateAbbrev(o->valor("--uf")))) {
        ctx.err << kUso;
        return kErro;
    }
    return Executar(ctx, false, [&](std::ostream& texto) {
        // The password is read inside Executar, so a missing password file becomes an exit-2 error
        // on standard error.
        const Senha senha(ctx, o->valor("--senha-arquivo"));
        SessaoMDFe s(*empresa);
        // Reads the settings row for model 58 and appends one when none exists, so the command
        // both creates and updates. Only the optional fields that were given are overwritten.
        data::DataSet& ds = s.dtm().dtmDefault().tabCERTIFICADO_CONFIG;
        ds.close();
        ds.setParam("ID_MODELO", std::int64_t{58});
        ds.open();
        if (ds.isEmpty()) {
            ds.append();
            ds.field("ID_MODELO").setInteger(58);
        } else {
            ds.edit();
        }
        ds.field("CERTIFICADO_NUMERO").setString(o->valor("--certificado"));
        ds.field("CERTIFICADO_SENHA").setString(senha.valor());
        if (o->tem("--uf")) ds.field("WS_UF_DESTINO").setString(o->valor("--uf"));
        // Stored as the settings screen stores it: 0 production, 1 homologation.
        if (o->tem("--ambiente")) ds.field("ID_TIPO_AMBIENTE").setInteger(ambiente == "1" ? 0 : 1);
        ds.post();
        ds.close();
        // The post is committed before the answer is written; CommitRetaining keeps the session's
        // connection usable afterwards.
        s.dtm().dtmDefault().cnx_BD.CommitRetaining();
        texto << "Configurações do MDF-e gravadas para a empresa " << *empresa << ".\n";
        // Executar is called with json false, so this empty object is never printed.
        return nlohmann::json{};
    });
}

const bool registrado = RegistrarComando(
    {{"empresa", "certificado"},
     "empresa certificado --empresa ID --certificado SERIE [--senha-arquivo F] [--uf UF] [--ambiente 1|2]   "
     "certificado e serviço do MDF-e da empresa",
     certificado});

} // namespace
