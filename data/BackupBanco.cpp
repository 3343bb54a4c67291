/*
 * Runs a Firebird database backup through the Services API and passes on its verbose output. The
 * attach and start parameter blocks are built with the builder interface and copied into plain
 * byte vectors. The C service calls then attach, start the backup and poll for output lines until
 * the service signals the end. Builder failures become DatabaseError through fb::ToDatabaseError,
 * and failures of the C calls go through falhar. Servico detaches the service handle on every way
 * out.
 */
#include "data/BackupBanco.h"

#include "data/ConnectionParams.h"
#include "data/SinaisEncerramento.h"
#include "data/fb/Fb.h"

#include <ibase.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Firebird;

namespace varmet::data {

namespace {

using XpbPtr = std::unique_ptr<IXpbBuilder, fb::DisposeOnly<IXpbBuilder>>;

std::vector<char> buffer(IXpbBuilder& xpb, fb::Status& st) {
    // The bytes are copied out because the builder's buffer goes away with the builder, which is
    // disposed at the end of the try block.
    const unsigned char* b = xpb.getBuffer(st.get());
    return {reinterpret_cast<const char*>(b),
            reinterpret_cast<const char*>(b) + xpb.getBufferLength(st.get())};
}

unsigned inteiro2(const unsigned char* p) {
    // Reads a two-byte little-endian length: bytes 0x05 0x01 give 5 + 256 = 261.
    return p[0] | (static_cast<unsigned>(p[1]) << 8);
}

// The service handle, detached when it goes.
class Servico {
public:
    ~Servico() {
        if (handle_) {
            ISC_STATUS_ARRAY st;
            isc_service_detach(st, &handle_);
        }
    }
    // Lets &svc hand the handle's address straight to the C service calls.
    isc_svc_handle* operator&() { return &handle_; }

private:
    isc_svc_handle handle_ = 0;
};

[[noreturn]] void falhar(const ISC_STATUS* status, const std::string& contexto) {
    std::string mensagem;
    const ISC_STATUS* p = status;
    char texto[1024];
    // Each call to fb_interpret takes one message and moves p forward through the status vector,
    // so every message in the chain is joined. status[1] is the primary error code.
    while (fb_interpret(texto, sizeof texto, &p) > 0) {
        if (!mensagem.empty())
            mensagem += "\n";
        mensagem += texto;
    }
    throw DatabaseError(ErrorKind::Other, static_cast<long>(status[1]), contexto, mensagem);
}

} // namespace

ParametrosBackup ParametrosBackupDaConfiguracao(const config::TconfigINI& config,
                                                const std::string& arquivo) {
    const ConnectionParams c = ParametrosConexao(config);
    ParametrosBackup p;
    // Local mode leaves the host empty, and ExecutarBackup turns an empty host into the embedded
    // "service_mgr".
    p.host = c.protocol == Protocol::Local ? std::string() : c.server;
    p.banco = c.database;
    p.usuario = c.userName;
    p.senha = c.password;
    p.arquivo = arquivo;
    return p;
}

void ExecutarBackup(const ParametrosBackup& p,
                    const std::function<void(const std::string&)>& linha) {
    const std::string servico = p.host.empty() ? "service_mgr" : p.host + ":service_mgr";
    const std::string contexto = "Erro no serviço de backup do banco de dados \"" +
                                 (p.host.empty() ? p.banco : p.host + ":" + p.banco) + "\".";
    std::vector<char> anexar, iniciar;
    try {
        fb::Status st;
        XpbPtr spb(fb::Util()->getXpbBuilder(st.get(), IXpbBuilder::SPB_ATTACH, nullptr, 0));
        spb->insertString(st.get(), isc_spb_user_name, p.usuario.c_str());
        if (!p.senha.empty())
            spb->insertString(st.get(), isc_spb_password, p.senha.c_str());
        anexar = buffer(*spb, st);
        XpbPtr inicio(fb::Util()->getXpbBuilder(st.get(), IXpbBuilder::SPB_START, nullptr, 0));
        inicio->insertTag(st.get(), isc_action_svc_backup);
        inicio->insertString(st.get(), isc_spb_dbname, p.banco.c_str());
        inicio->insertString(st.get(), isc_spb_bkp_file, p.arquivo.c_str());
        inicio->insertTag(st.get(), isc_spb_verbose);
        iniciar = buffer(*inicio, st);
    } catch (const FbException& e) {
        throw fb::ToDatabaseError(e, contexto);
    }

    ISC_STATUS_ARRAY status;
    Servico svc;
    if (isc_service_attach(status, 0, servico.c_str(), &svc,
                           static_cast<unsigned short>(anexar.size()), anexar.data())) {
        falhar(status, contexto);
    }
    SinaisEncerramento::Reassumir();  // the client library took SIGTERM and SIGINT
    if (isc_service_start(status, &svc, nullptr, static_cast<unsigned short>(iniciar.size()),
                          iniciar.data())) {
        falhar(status, contexto);
    }
    // One line per query until the service reports an empty line (finished).
    const char pedido[] = {isc_info_svc_line};
    std::vector<char> resposta(32 * 1024);
    // One query can return several lines. The outer loop repeats until the service sends a line of
    // length zero.
    for (bool fim = false; !fim;) {
        if (isc_service_query(status, &svc, nullptr, 0, nullptr, sizeof pedido, pedido,
                              static_cast<unsigned short>(resposta.size()), resposta.data())) {
            falhar(status, contexto);
        }
        const auto* q = reinterpret_cast<const unsigned char*>(resposta.data());
        const unsigned char* const limite = q + resposta.size();
        while (q < limite && *q != isc_info_end) {
            const unsigned char item = *q++;
            if (item != isc_info_svc_line || q + 2 > limite) {
                // An isc_info_truncated item means the reply buffer filled up, so the loop queries
                // again. Any other item, or a line item whose length bytes are cut off, ends the
                // loop.
                fim = item != isc_info_truncated; // an unexpected item ends the loop
                break;
            }
            const unsigned tamanho = inteiro2(q);
            q += 2;
            if (tamanho == 0) {
                fim = true;
                break;
            }
            // A length that runs past the buffer means the reply is malformed, not merely
            // truncated.
            if (q + tamanho > limite)
                throw std::runtime_error("Resposta inválida do serviço de backup.");
            if (linha)
                linha(std::string(reinterpret_cast<const char*>(q), tamanho));
            q += tamanho;
        }
    }
}

} // namespace varmet::data
