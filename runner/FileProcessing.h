#pragma once
// Works off PendingFiles: each file is backed up, rendered and handed to
// the OCR program (or copied), then deleted from the source folder.
void ProcessPendingFiles();
