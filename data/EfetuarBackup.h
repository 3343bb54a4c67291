#pragma once

// The backup run of the backup dialog: replaces an existing file when the operator agrees, writes
// the service's progress to the day's log beside the backup, records the moment of the backup in
// CONTROLE and tells the operator how it went.

#include "data/BackupBanco.h"
#include "mdfe/DateTime.h"

#include <filesystem>
#include <functional>
#include <string>

namespace varmet::config {
class Dialogos;
}

namespace varmet::data {

class TdtmDefault;

inline constexpr const char* kMsgBackupComErros =
    "O Backup foi efetuado com erros, favor efetuar novamente.";

// "WRK_" + the date as YYYYMMDD: the proposed backup name and the log's name (+ ".Log").
std::string NomeBackupDoDia(const mdfe::DateTime& dia);

// How the service is run (ExecutarBackup; tests may add lines around it).
using ExecutorBackup =
    std::function<void(const ParametrosBackup&, const std::function<void(const std::string&)>&)>;

// Where the service writes before the backup is known good: the file's name + ".parcial".
std::filesystem::path ArquivoTemporarioBackup(const std::filesystem::path& arquivo);

// Backs the program's database up into `arquivo`:
//   an existing file is replaced only after "Arquivo já existe, deseja deleta-lo ?" ("Backup");
//   No ends the run silently (false);
//   the service writes ArquivoTemporarioBackup(arquivo), beside it; only when the service
//   succeeded and no progress line contains "ERRO" (in any case) does that file replace
//   `arquivo` and CONTROLE row 1 get BACKUP_DATA = the server's CURRENT_TIMESTAMP (created when
//   missing). Otherwise the temporary file is removed, an earlier backup stays as it was, no date
//   is written, and an error line fails the run with kMsgBackupComErros;
//   the log "WRK_YYYYMMDD.Log" in the backup's folder is created anew, one line per progress line;
//   `legenda` receives the dialog's captions ("Iniciando backup.", "Processando...: " + line,
//   "Backup finalizado." + file, ...);
//   success shows "Backup efetuado com sucesso!\r\n\r\nLocal: " + file ("Aviso!") and commits.
// Errors are caught and shown as "Ocorreu erro ao efetuar o Backup\r" + message ("Backup",
// warning icon). True when the backup succeeded (the dialog closes).
bool EfetuarBackup(TdtmDefault& dtm, const std::filesystem::path& arquivo,
                   config::Dialogos& dialogos,
                   const std::function<void(const std::string&)>& legenda = {},
                   const ExecutorBackup& executar = ExecutarBackup);

} // namespace varmet::data
