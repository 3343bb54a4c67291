#include "data/TratarErro.h"

#include "config/Dialogos.h"
#include "data/DatabaseError.h"

#include <string>

namespace varmet::data {

void TratarErro(const std::exception& erro, config::Dialogos& dialogos) {
    const auto* banco = dynamic_cast<const DatabaseError*>(&erro);
    if (!banco) return;
    std::string texto;
    switch (banco->kind()) {
    case ErrorKind::UniqueKey:
        texto = "Atenção, ocorreu erro de violação de chave primária, detalhe do erro abaixo, "
                "favor repetir todo procedimento.";
        break;
    case ErrorKind::ForeignKey:
        texto = "Atenção, ocorreu erro de violação de chave estrangeira, detalhe do erro abaixo, "
                "favor repetir todo procedimento.";
        break;
    case ErrorKind::LockConflict:
    case ErrorKind::StaleRow:
        // Nothing went wrong that support must see: the person is told what happened and what
        // to do, without the server's words.
        dialogos.mensagem(banco->kind() == ErrorKind::LockConflict ? kMsgRegistroEmEdicao : kMsgRegistroAlterado,
                          "Atenção!", config::Icone::Aviso);
        return;
    case ErrorKind::Other:
        texto = "Atenção, ocorreu erro desconhecido, detalhe do erro abaixo, favor repetir todo "
                "procedimento.";
        break;
    }
    texto += "\r\n\r\n";
    // Errors raised by the layer itself (not by the server) carry their text in what().
    texto += banco->serverMessage().empty() ? std::string(banco->what()) : banco->serverMessage();
    dialogos.mensagem(texto, "Atenção!", config::Icone::Aviso);
}

} // namespace varmet::data
