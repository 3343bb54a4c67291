/*
 * Backs the database up through the injected executor into a ".parcial" file beside the target,
 * and renames that file over the target only when no progress line reported an error. The steps
 * run in order: confirm the overwrite, remove a stale temporary file, open the day's log, run the
 * service while logging and counting error lines, rename the file, stamp CONTROLE, show the
 * success message and commit. Any exception on the way removes the temporary file, shows the
 * message and returns false.
 */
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

// Upserts row 1 of CONTROLE with the server's clock. Because MATCHING is on ID_CONTROLE, repeated
// backups update the same row instead of adding a new one.
const char* kSqlControle = "UPDATE OR INSERT INTO CONTROLE (ID_CONTROLE, BACKUP_DATA ) \r"
                           "                        VALUES (1, CURRENT_TIMESTAMP     ) \r"
                           "                      MATCHING (ID_CONTROLE);";

// Takes the line by value because it upper-cases its own copy, so the match ignores case. "Erro de
// leitura" becomes "ERRO DE LEITURA" and counts, and so does any line containing "ERROR".
bool contemErro(std::string linha) {
    std::transform(linha.begin(), linha.end(), linha.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return linha.find("ERRO") != std::string::npos;
}

} // namespace

// The 16-byte buffer holds the eight digits of a four-digit year, month and day, plus the
// terminator.
std::string NomeBackupDoDia(const mdfe::DateTime& dia) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d%02d%02d", dia.year(), dia.month(), dia.day());
    return std::string("WRK_") + texto;
}

bool EfetuarBackup(TdtmDefault& dtm, const std::filesystem::path& arquivo,
                   config::Dialogos& dialogos,
                   const std::function<void(const std::string&)>& legenda,
                   const ExecutorBackup& executar) {
    // legenda defaults to an empty function, so each caption is sent only when the caller supplied
    // one.
    auto mostrar = [&](const std::string& texto) {
        if (legenda)
            legenda(texto);
    };
    const std::string nome = arquivo.string();
    // The service writes beside the target; the old backup is replaced only by a good one.
    const std::filesystem::path temporario = ArquivoTemporarioBackup(arquivo);
    std::ofstream log;
    // Uses the error_code overload, so the removal never throws. This lets it run inside the catch
    // block and when no temporary file exists.
    const auto apagarTemporario = [&] {
        std::error_code ignorado;
        std::filesystem::remove(temporario, ignorado);
    };
    try {
        // Answering No returns before anything is touched: no log is created and no file is
        // removed.
        if (std::filesystem::exists(arquivo) &&
            !dialogos.perguntar("Arquivo já existe, deseja deleta-lo ?", "Backup", true)) {
            return false;
        }
        apagarTemporario(); // left by an interrupted run
        // The log is named after today's date rather than the backup file, so a second backup in
        // the same folder on the same day truncates the first one's log.
        const std::filesystem::path arquivoLog =
            arquivo.parent_path() / (NomeBackupDoDia(mdfe::DateTime::now()) + ".Log");
        log.open(arquivoLog, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!log)
            throw std::runtime_error("Não foi possível criar o arquivo " + arquivoLog.string());
        mostrar("Iniciando backup.");
        mostrar("Iniciando backup - Excluindo arquivo : " + nome);
        int erros = 0;

        // The service is pointed at the temporary path, never at `arquivo`. Each line is logged
        // and shown, and an error line only raises the count, so the run continues to the end.
        executar(ParametrosBackupDaConfiguracao(dtm.config(), temporario.string()),
                 [&](const std::string& linha) {
                     log << linha << '\n';
                     if (contemErro(linha))
                         ++erros;
                     mostrar("Processando...: " + linha);
                 });
        log.flush();
        mostrar("Backup finalizado." + nome);
        // The error is thrown after the flush so the log keeps every line; the catch then deletes
        // the temporary file and leaves the old backup untouched.
        if (erros > 0)
            throw std::runtime_error(kMsgBackupComErros);

        std::error_code erro;
        // A failed rename is turned into an exception whose message carries the system error code
        // and its text.
        std::filesystem::rename(temporario, arquivo, erro);
        if (erro) {
            throw std::runtime_error("Erro ao substituir o arquivo de backup existente:\r\n" +
                                     std::to_string(erro.value()) + " - " + erro.message());
        }
        // The date is stamped only after the file is in place. If this statement fails, the new
        // backup has already replaced the old one and the catch's removal finds no temporary file.
        dtm.cnx_BD.execute(kSqlControle);

        log.close();
        dialogos.mensagem("Backup efetuado com sucesso!\r\n\r\nLocal: " + nome, "Aviso!",
                          config::Icone::Informacao);
        // The CONTROLE write is committed only after the success message has been shown.
        dtm.cnx_BD.CommitRetaining();
        return true;
    } catch (const std::exception& e) {
        apagarTemporario();
        dialogos.mensagem(std::string("Ocorreu erro ao efetuar o Backup\r") + e.what(), "Backup",
                          config::Icone::Aviso);
        if (log.is_open())
            log.close();
        return false;
    }
}

// For example, "bk/WRK_x.fbk" becomes "bk/WRK_x.fbk.parcial". The temporary file stays in the
// target's folder, so the final rename stays within one directory.
std::filesystem::path ArquivoTemporarioBackup(const std::filesystem::path& arquivo) {
    return arquivo.parent_path() / (arquivo.filename().string() + ".parcial");
}

} // namespace varmet::data
