#include "data/EfetuarBackup.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace varmet::data {

namespace {

const char* kSqlControle = "UPDATE OR INSERT INTO CONTROLE (ID_CONTROLE, BACKUP_DATA ) \r"
                           "                        VALUES (1, CURRENT_TIMESTAMP     ) \r"
                           "                      MATCHING (ID_CONTROLE);";

bool contemErro(std::string linha) {
    std::transform(linha.begin(), linha.end(), linha.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return linha.find("ERRO") != std::string::npos;
}

} // namespace

std::string NomeBackupDoDia(const mdfe::DateTime& dia) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d%02d%02d", dia.year(), dia.month(), dia.day());
    return std::string("WRK_") + texto;
}

bool EfetuarBackup(TdtmDefault& dtm, const std::filesystem::path& arquivo,
                   config::Dialogos& dialogos,
                   const std::function<void(const std::string&)>& legenda,
                   const ExecutorBackup& executar) {
    auto mostrar = [&](const std::string& texto) {
        if (legenda)
            legenda(texto);
    };
    const std::string nome = arquivo.string();
    std::ofstream log;
    try {
        if (std::filesystem::exists(arquivo)) {
            if (!dialogos.perguntar("Arquivo já existe, deseja deleta-lo ?", "Backup", true)) {
                return false;
            }
            std::error_code erro;
            if (!std::filesystem::remove(arquivo, erro) || erro) {
                throw std::runtime_error("Erro ao excluir o arquivo zip já existente:\r\n" +
                                         std::to_string(erro.value()) + " - " + erro.message());
            }
        }
        const std::filesystem::path arquivoLog =
            arquivo.parent_path() / (NomeBackupDoDia(mdfe::DateTime::now()) + ".Log");
        log.open(arquivoLog, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!log)
            throw std::runtime_error("Não foi possível criar o arquivo " + arquivoLog.string());
        mostrar("Iniciando backup.");
        mostrar("Iniciando backup - Excluindo arquivo : " + nome);
        int erros = 0;

        executar(ParametrosBackupDaConfiguracao(dtm.config(), nome), [&](const std::string& linha) {
            log << linha << '\n';
            if (contemErro(linha))
                ++erros;
            mostrar("Processando...: " + linha);
        });
        log.flush();
        mostrar("Backup finalizado." + nome);

        dtm.cnx_BD.execute(kSqlControle);
        if (erros > 0)
            throw std::runtime_error(kMsgBackupComErros);

        log.close();
        dialogos.mensagem("Backup efetuado com sucesso!\r\n\r\nLocal: " + nome, "Aviso!",
                          config::Icone::Informacao);
        dtm.cnx_BD.CommitRetaining();
        return true;
    } catch (const std::exception& e) {
        dialogos.mensagem(std::string("Ocorreu erro ao efetuar o Backup\r") + e.what(), "Backup",
                          config::Icone::Aviso);
        if (log.is_open())
            log.close();
        return false;
    }
}

} // namespace varmet::data
