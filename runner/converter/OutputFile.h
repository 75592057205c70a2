#pragma once
// A file the converter writes for the OCR program (the TIFF, the document
// information): always new, readable by its owner only, and never written
// through a name that was there before, since a file or link planted at the
// name would otherwise receive a document's pages or redirect them. Until
// kept, the file is removed when its owner goes, so a failed write leaves
// nothing behind; and only while the name still leads to this very file.
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

class OutputFile {
  public:
    // Creates `path` with rights 0600. Throws ConverterError "Cannot create
    // <path>: ..." (an existing name: "... exists already").
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The descriptor; a writer may take it over with release().
    platform::FileDescriptor& descriptor() { return file_; }
    const std::string& path() const { return path_; }
    // The file is complete: it stays.
    void keep() { kept_ = true; }

  private:
    std::string path_;
    platform::FileDescriptor file_;
    std::optional<platform::FileIdentity> identity_;
    bool kept_ = false;
};
