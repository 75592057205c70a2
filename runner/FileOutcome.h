#pragma once
// What became of one source file in a pass. The processing of a file
// reports one of these; what follows from it (the source deleted, the pause
// before the next file) is decided from it in one place.

enum class FileOutcome {
    HandedToOcr,            // the OCR program was started on its TIFF
    CopiedTextPdf,          // a PDF that has text was copied to the destination
    TextPdfNotCopied,       // that copy failed; the backup keeps the original
    DestinationNotCleared,  // an older destination file could not be renamed aside
    BackupFailed,           // no backup copy: the original must stay
    RenderFailed,           // the PDF could not be rendered or its cache files written
    HandOffFailed,          // the OCR program could not be found, or its job not recorded
    AllPagesBlank,          // nothing left to read once the blank pages were removed
    AlreadyHandedOff,       // a job stands for this very file: a runner ended before deleting it
    DestinationInUse,       // an older destination file is being written: the file waits
    DestinationUnavailable, // the destination cannot take the document now: the file waits
    KnownUnreadable,        // these very bytes could not be rendered before: left as they are
    CacheWithoutRoom,       // the cache's volume had no room for the pages: the file waits
};

// True when the file has left the runner's hands (handed to the OCR program,
// its copy attempted, or nothing in it to read): its source is deleted, its
// backup keeps the original. Any other outcome keeps the file for the next
// pass.
constexpr bool DeletesSource(FileOutcome outcome) {
    switch (outcome) {
    case FileOutcome::HandedToOcr:
    case FileOutcome::CopiedTextPdf:
    case FileOutcome::TextPdfNotCopied:
    case FileOutcome::AllPagesBlank:
    case FileOutcome::AlreadyHandedOff:
        return true;
    case FileOutcome::DestinationNotCleared:
    case FileOutcome::BackupFailed:
    case FileOutcome::RenderFailed:
    case FileOutcome::HandOffFailed:
    case FileOutcome::DestinationInUse:
    case FileOutcome::DestinationUnavailable:
    case FileOutcome::KnownUnreadable:
    case FileOutcome::CacheWithoutRoom:
        return false;
    }
    return false;
}

// The pause spaces out the starts of OCR programs and copies; a file that
// failed or needed neither is followed by the next one at once.
constexpr bool PausesAfter(FileOutcome outcome) {
    return DeletesSource(outcome) && outcome != FileOutcome::AllPagesBlank &&
           outcome != FileOutcome::AlreadyHandedOff;
}
