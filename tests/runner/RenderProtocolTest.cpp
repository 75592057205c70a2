// The request and the result between the runner and its rendering program
// come through as they were sent, and anything else is refused, never half
// taken.
#include "runner/render/RenderProtocol.h"

#include <gtest/gtest.h>

TEST(RenderProtocol, ARequestAndAResultComeThroughAsSent) {
    TRenderRequest request;
    request.tiff = std::string("/cache/a b=\xff\x01.tif");
    request.info = "/cache/--info=x.DAT";
    request.blankPageTol = 25;
    request.pageTimeLimit = 7;
    request.renderTimeLimit = 0;
    request.memoryLimitMiB = 1ull << 40;
    request.parentPid = 4711;
    request.nativePages = true;
    const auto decoded = DecodeRequest(EncodeRequest(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->tiff, request.tiff);
    EXPECT_EQ(decoded->info, request.info);
    EXPECT_EQ(decoded->blankPageTol, 25);
    EXPECT_EQ(decoded->pageTimeLimit, 7);
    EXPECT_EQ(decoded->renderTimeLimit, 0);
    EXPECT_EQ(decoded->memoryLimitMiB, 1ull << 40);
    EXPECT_EQ(decoded->parentPid, 4711);
    EXPECT_TRUE(decoded->nativePages);

    for (const RenderKind kind : {RenderKind::Rendered, RenderKind::Document, RenderKind::Room,
                                  RenderKind::Stopped, RenderKind::Other}) {
        TRenderResult result{kind, "line one\nline=two", true, false, 12, "a note\nanother"};
        const auto back = DecodeResult(EncodeResult(result));
        ASSERT_TRUE(back) << RenderKindName(kind);
        EXPECT_EQ(back->kind, kind);
        EXPECT_EQ(back->message, result.message);
        EXPECT_TRUE(back->hasText);
        EXPECT_FALSE(back->allBlank);
        EXPECT_EQ(back->pages, 12);
        EXPECT_EQ(back->notes, result.notes);
    }
}

TEST(RenderProtocol, AnythingElseIsRefused) {
    const std::vector<std::vector<std::string>> requests = {
        {"--tiff=a", "--tiff=b"},  // twice
        {"--colour=yes"},          // unknown
        {"tiff=a"},                // not an option
        {"--tiff"},                // no value
        {"--page-time-limit=7s"},  // not a number
        {"--memory-limit-mib=-1"}, // out of range
        {"--blank-page-tol="},     // empty number
    };
    for (const auto& arguments : requests)
        EXPECT_FALSE(DecodeRequest(arguments)) << arguments.front();

    const std::string whole =
        EncodeResult(TRenderResult{RenderKind::Document, "bad", false, 0, 0, ""});
    const std::string results[] = {
        whole.substr(0, whole.size() - 1),                                 // cut short
        whole.substr(0, whole.find("end=1")),                              // no end record
        whole + "kind=other" + '\0',                                       // beyond its end
        std::string("kind=lost") + '\0' + "end=1" + '\0',                  // unknown kind
        std::string("pages=1") + '\0' + "pages=2" + '\0' + "end=1" + '\0', // twice
        "", // nothing: a program that died
    };
    for (const auto& bytes : results)
        EXPECT_FALSE(DecodeResult(bytes)) << bytes;
}
