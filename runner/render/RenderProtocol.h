#pragma once
// What the runner asks of its rendering program (ScandorRender) and what it
// hears back. The request travels as the program's arguments, one
// "--name=value" each; the result comes back through a pipe as
// "name=value" records, each ended by a NUL byte, the last one "end=1".
// A field is added to either by one member and one line in its Visit.
//
// The program reads the PDF from its descriptor 3 and writes the result to
// its descriptor 4; it renders into the two cache files named here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int RenderInputDescriptor = 3;
inline constexpr int RenderResultDescriptor = 4;
inline constexpr const char* RenderProgramName = "ScandorRender";

struct TRenderRequest {
    std::string tiff;                 // the TIFF to write (created new, 0600)
    std::string info;                 // the document-information file (created new, 0600)
    int blankPageTol = -1;            // ten-thousandths; below 0: no page is removed
    int pageTimeLimit = 120;          // seconds one page may take
    int renderTimeLimit = 60;         // seconds the whole document may take
    std::uint64_t memoryLimitMiB = 0; // address space of the rendering; 0: none
    long parentPid = 0;               // the runner, as the program sees it: it ends with it
    bool nativePages = false;         // pages that are one image keep its pixels and coding

    template <class Request, class Visitor> static void Visit(Request& r, Visitor&& visit) {
        visit("tiff", r.tiff);
        visit("info", r.info);
        visit("blank-page-tol", r.blankPageTol);
        visit("page-time-limit", r.pageTimeLimit);
        visit("render-time-limit", r.renderTimeLimit);
        visit("memory-limit-mib", r.memoryLimitMiB);
        visit("parent-pid", r.parentPid);
        visit("native-pages", r.nativePages);
    }
};

// How a rendering went; what follows from each is the runner's business.
enum class RenderKind {
    Rendered, // the cache files are written (or every page was blank)
    Document, // the PDF cannot be rendered: the same bytes never will be
    Room,     // the cache's volume had no room for the pages
    Stopped,  // the rendering was ended from outside
    Other,    // anything that may pass (a file of our own not written, ...)
};

struct TRenderResult {
    RenderKind kind = RenderKind::Other;
    std::string message; // what went wrong, for the log
    bool hasText = false;
    bool allBlank = false;
    int pages = 0;
    std::string notes; // lines for the runner's log, one a line

    template <class Result, class Visitor> static void Visit(Result& r, Visitor&& visit) {
        visit("kind", r.kind);
        visit("message", r.message);
        visit("has-text", r.hasText);
        visit("all-blank", r.allBlank);
        visit("pages", r.pages);
        visit("notes", r.notes);
    }
};

std::vector<std::string> EncodeRequest(const TRenderRequest& request);
// Nothing when an argument is unknown, repeated or malformed.
std::optional<TRenderRequest> DecodeRequest(const std::vector<std::string>& arguments);

std::string EncodeResult(const TRenderResult& result);
// Nothing unless the bytes are a whole result up to its end record.
std::optional<TRenderResult> DecodeResult(const std::string& bytes);

// "document", "room", ... for a test or a log line.
const char* RenderKindName(RenderKind kind);
