#include "runner/FileProcessing.h"

#include "platform/FileSystem.h"
#include "runner/OcrHandoff.h"
#include "runner/PendingFiles.h"
#include "runner/WriteLog.h"
#include "runner/converter/PDFToTiff.h"
#include "shared/ClientRoutines.h"
#include "shared/RenameAside.h"
#include "shared/data/Data.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

std::string text(const TField& field) { return field.AsString().toStdString(); }

void sleepSeconds(int seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

} // namespace

void ProcessPendingFiles() {
    try {
        while (PendingFiles->Count() > 0) {
            const std::string path = PendingFiles->First();
            if (platform::isFile(path)) {
                if (ProcessFile(path))
                    sleepSeconds(DM->ConfigTableWaitFoNextFile.AsInteger());
            } else {
                WriteLog("File not Exists " + path);
            }
            PendingFiles->DeleteFirst();
        }
    } catch (const std::exception& e) {
        WriteLog(e.what());
    }
}

bool ProcessFile(const std::string& path) {
    bool result = false;
    const std::string cache = StripTrailingBackslash(GetCacheDir());
    const std::string tiffPath = cache + "/" + GetGUIDName() + ".tif";
    const std::string infoPath = cache + "/" + GetGUIDName() + ".DAT";
    const std::string destination =
        RebasePath(text(DM->TaskTableSource), path, text(DM->TaskTableDestination));

    WaitForFile(destination, 5);
    if (platform::isFile(destination)) {
        WriteLog("Die Datei " + destination + " existiert bereits und wird umbenannt");
        if (!RenameExistingFile(destination))
            return false;
    }
    if (!BackupFile(path)) {
        WriteLog("Die Datei " + destination + " konnte nicht gesichert werden");
        return false;
    }
    WriteLog("Render File: " + path);
    try {
        TPDFToTiff converter;
        bool hasText = false;
        bool rendered = converter.PDFRenderFromFile(path, hasText);
        if (DM->TaskTableBlankPageDel.AsBoolean() && rendered) {
            WriteLog("Entferne Leerseiten");
            converter.RemoveBlankPages(DM->TaskTableBlankPageTol.AsInteger() / 10000.0);
        }
        converter.SaveTiff(tiffPath);
        converter.SaveDocInfo(infoPath);
        std::vector<std::string> arguments =
            BuildOcrArguments(tiffPath, destination, infoPath, DM->TaskTablePDFA1.AsBoolean());
        if (DM->TaskTablePDFTextIgnore.AsBoolean() && hasText) {
            if (CopyWithRename(path, destination))
                WriteLog("Kopiere original Datei " + destination);
            else
                WriteLog("Original Datei " + destination + " konnte nicht kopiert werden");
        } else {
            WriteLog("Speicher neue Datei " + destination);
            StartOcrApp(arguments);
        }
        result = true;
        if (!platform::removeFile(path))
            WriteLog("Can not delete File: " + path);
    } catch (const std::exception& e) {
        WriteLog(e.what());
    }
    return result;
}

void WaitForFile(const std::string& path, int minutes) {
    const int limit = minutes * 60;
    for (int waited = 0; waited < limit && IsFileInUse(path);) {
        ++waited;
        WriteLog("File is in use, wait for file... Sec " + std::to_string(waited) + "/" +
                 std::to_string(limit));
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

bool IsFileInUse(const std::string& path) { return platform::isFileInUse(path); }

bool RenameExistingFile(const std::string& path) { return RenameAside(path).has_value(); }

bool CopyWithRename(const std::string& source, const std::string& target) {
    if (platform::isFile(target)) {
        WriteLog("Die Backup Datei " + target + " existiert bereits und wird umbenannt");
        if (!RenameExistingFile(target))
            return false;
    }
    std::string error;
    return platform::copyFileDurably(source, target, error);
}

bool BackupFile(const std::string& path) {
    const std::string backup = text(DM->TaskTableBackup);
    const std::string base =
        DM->TaskTableBackupDateDir.AsBoolean() ? GetBackupDateDir(backup, std::time(nullptr)) : backup;
    const std::string target = RebasePath(text(DM->TaskTableSource), path, base);
    // A file that fails in every pass would otherwise add one more copy of
    // the same bytes in every pass, until the disk is full.
    if (platform::sameContents(path, target))
        return true;
    return CopyWithRename(path, target);
}
