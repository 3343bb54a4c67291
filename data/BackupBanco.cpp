#include "data/BackupBanco.h"

#include "data/ConnectionParams.h"
#include "data/fb/Fb.h"

#include <ibase.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Firebird;

namespace varmet::data {

namespace {

struct ServiceCloser {
    void operator()(IService* s) const {
        if (!s) return;
        try {
            fb::Status st;
            s->detach(st.get());
        } catch (const FbException&) {
            s->release();
        }
    }
};
using ServicePtr = std::unique_ptr<IService, ServiceCloser>;
using XpbPtr = std::unique_ptr<IXpbBuilder, fb::DisposeOnly<IXpbBuilder>>;

std::vector<unsigned char> buffer(IXpbBuilder& xpb, fb::Status& st) {
    const unsigned char* b = xpb.getBuffer(st.get());
    return {b, b + xpb.getBufferLength(st.get())};
}

unsigned inteiro2(const unsigned char* p) { return p[0] | (static_cast<unsigned>(p[1]) << 8); }

} // namespace

ParametrosBackup ParametrosBackupDaConfiguracao(const config::TconfigINI& config,
                                                const std::string& arquivo) {
    const ConnectionParams c = ParametrosConexao(config);
    ParametrosBackup p;
    p.host = c.protocol == Protocol::Local ? std::string() : c.server;
    p.banco = c.database;
    p.usuario = c.userName;
    p.senha = c.password;
    p.arquivo = arquivo;
    return p;
}

void ExecutarBackup(const ParametrosBackup& p, const std::function<void(const std::string&)>& linha) {
    const std::string servico = p.host.empty() ? "service_mgr" : p.host + ":service_mgr";
    fb::Status st;
    try {
        XpbPtr spb(fb::Util()->getXpbBuilder(st.get(), IXpbBuilder::SPB_ATTACH, nullptr, 0));
        spb->insertString(st.get(), isc_spb_user_name, p.usuario.c_str());
        if (!p.senha.empty()) spb->insertString(st.get(), isc_spb_password, p.senha.c_str());
        const std::vector<unsigned char> anexar = buffer(*spb, st);

        std::unique_ptr<IProvider, fb::ReleaseOnly<IProvider>> provider(fb::Master()->getDispatcher());
        ServicePtr svc(provider->attachServiceManager(st.get(), servico.c_str(),
                                                      static_cast<unsigned>(anexar.size()),
                                                      anexar.data()));

        XpbPtr inicio(fb::Util()->getXpbBuilder(st.get(), IXpbBuilder::SPB_START, nullptr, 0));
        inicio->insertTag(st.get(), isc_action_svc_backup);
        inicio->insertString(st.get(), isc_spb_dbname, p.banco.c_str());
        inicio->insertString(st.get(), isc_spb_bkp_file, p.arquivo.c_str());
        inicio->insertTag(st.get(), isc_spb_verbose);
        const std::vector<unsigned char> iniciar = buffer(*inicio, st);
        svc->start(st.get(), static_cast<unsigned>(iniciar.size()), iniciar.data());

        // One line per query until the service reports an empty line (finished).
        const unsigned char pedido[] = {isc_info_svc_line};
        std::vector<unsigned char> resposta(64 * 1024);
        for (bool fim = false; !fim;) {
            svc->query(st.get(), 0, nullptr, sizeof pedido, pedido,
                       static_cast<unsigned>(resposta.size()), resposta.data());
            const unsigned char* q = resposta.data();
            const unsigned char* const limite = q + resposta.size();
            while (q < limite && *q != isc_info_end) {
                const unsigned char item = *q++;
                if (item != isc_info_svc_line || q + 2 > limite) {
                    fim = item != isc_info_truncated;  // an unexpected item ends the loop
                    break;
                }
                const unsigned tamanho = inteiro2(q);
                q += 2;
                if (tamanho == 0) {
                    fim = true;
                    break;
                }
                if (q + tamanho > limite) throw std::runtime_error("Resposta inválida do serviço de backup.");
                if (linha) linha(std::string(reinterpret_cast<const char*>(q), tamanho));
                q += tamanho;
            }
        }
    } catch (const FbException& e) {
        throw fb::ToDatabaseError(e, "Erro no serviço de backup do banco de dados \"" +
                                         (p.host.empty() ? p.banco : p.host + ":" + p.banco) + "\".");
    }
}

} // namespace varmet::data
