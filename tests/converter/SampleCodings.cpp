/*
 * Turns one packed 1-bit bitmap into the data and dictionary text of an image XObject, so that the
 * same picture comes out under whichever coding is asked for. CodePicture first settles the
 * polarity of the samples, then hands either the samples or their complement to the coder and adds
 * the filter name and parameters that match. ImageEntries comes second, when the globals stream,
 * if there is one, has its object number. The helpers share no state and return fresh buffers.
 */
#include "SampleCodings.h"

#include <cstdlib>
#include <stdexcept>

#include <mupdf/fitz.h>

#include "Jbig2Writer.h"
#include "runner/converter/FaxEncoder.h"

namespace {

// Flips whole bytes, the padding bits at row ends included: 0xF0 becomes 0x0F. The cast is needed
// because ~ works on a promoted int.
std::vector<uint8_t> Inverse(const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> out(bits.size());
    for (size_t i = 0; i < bits.size(); ++i)
        out[i] = static_cast<uint8_t>(~bits[i]);
    return out;
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Rows are packed to whole bytes, so a width of 100 gives a stride of (100 + 7) / 8 = 13. `coding`
// must be the one given to FaxParms, or the dictionary describes other data.
std::string Fax(const std::vector<uint8_t>& black, int width, int height, FaxCoding coding) {
    std::vector<uint8_t> coded;
    EncodeFax(black.data(), (static_cast<size_t>(width) + 7) / 8, width, height, coding, coded);
    return Text(coded);
}

// MuPDF reports errors by a long jump, so the failure leaves the try block as a flag and is thrown
// as a C++ exception only after the buffer and context are released.
std::string Deflate(const std::vector<uint8_t>& bytes) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    unsigned char* data = nullptr;
    size_t size = 0;
    bool failed = false;
    // Keeps the value of `data` reliable after the jump out of fz_try.
    fz_var(data);
    fz_try(ctx) {
        data = fz_new_deflated_data(ctx, &size, bytes.data(), bytes.size(), FZ_DEFLATE_DEFAULT);
    }
    fz_catch(ctx) {
        failed = true;
    }
    // Copied before the free below, since the buffer belongs to this context's allocator.
    std::string out = failed ? std::string() : std::string(reinterpret_cast<char*>(data), size);
    fz_free(ctx, data);
    fz_drop_context(ctx);
    if (failed)
        throw std::runtime_error("cannot deflate");
    return out;
}

// /EndOfLine and /BlackIs1 default to false in PDF and are written only when true. With k = 0 and
// both off, 100 by 50 pixels give "/K 0 /Columns 100 /Rows 50".
std::string FaxParms(const FaxCoding& coding, int width, int height, bool blackIs1) {
    return "/K " + std::to_string(coding.k) + " /Columns " + std::to_string(width) + " /Rows " +
           std::to_string(height) + (coding.endOfLine ? " /EndOfLine true" : "") +
           (blackIs1 ? " /BlackIs1 true" : "");
}

} // namespace

// For a `black` byte of 0xF0, plain polarity gives samples 0x0F and zeros 0xF0; inverted polarity
// gives samples 0xF0 and zeros 0x0F. So `zeros` equals `black` only when not inverted.
CodedPicture CodePicture(SampleCoding coding, bool inverted, const std::vector<uint8_t>& black,
                         int width, int height) {
    // PDF samples: 0 shows black (a gray image) or paints (a mask), unless
    // the Decode array turns them around.
    const std::vector<uint8_t> samples = inverted ? black : Inverse(black);
    // The pixels a fax or JBIG2 coder takes as black become samples of 0.
    const std::vector<uint8_t> zeros = Inverse(samples);
    // A mask must not carry a /ColorSpace, so the two mask codings get /ImageMask in its place.
    const bool mask =
        coding == SampleCoding::ImageMask || coding == SampleCoding::ImageMaskGroupFour;

    CodedPicture out;
    out.dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
               std::to_string(height) + " /BitsPerComponent 1 " +
               (mask ? "/ImageMask true" : "/ColorSpace /DeviceGray") +
               (inverted ? " /Decode [1 0]" : "");
    switch (coding) {
    case SampleCoding::GroupFour:
    case SampleCoding::ImageMaskGroupFour:
        out.dict += " /Filter /CCITTFaxDecode";
        out.decodeParms = FaxParms(FaxCoding{}, width, height, false);
        out.data = Fax(zeros, width, height, FaxCoding{});
        break;
    case SampleCoding::GroupFourBlackIs1:
        // Black runs become samples of 1, as img2pdf and PIL write a scan.
        out.dict += " /Filter /CCITTFaxDecode";
        out.decodeParms = FaxParms(FaxCoding{}, width, height, true);
        // Under /BlackIs1 true the decoder turns black runs into 1, so the samples go in as they
        // are; `zeros` here would show the picture reversed.
        out.data = Fax(samples, width, height, FaxCoding{});
        break;
    case SampleCoding::GroupThreeOneDimensional:
        out.dict += " /Filter /CCITTFaxDecode";
        out.decodeParms = FaxParms(FaxCoding{0, false, true}, width, height, false);
        out.data = Fax(zeros, width, height, FaxCoding{0, false, true});
        break;
    case SampleCoding::GroupThreeTwoDimensional:
        out.dict += " /Filter /CCITTFaxDecode";
        out.decodeParms = FaxParms(FaxCoding{4, true, true}, width, height, false);
        out.data = Fax(zeros, width, height, FaxCoding{4, true, true});
        break;
    case SampleCoding::Flate:
        out.dict += " /Filter /FlateDecode";
        out.data = Deflate(samples);
        break;
    case SampleCoding::Plain:
    case SampleCoding::ImageMask:
        // No filter is named, so the stream must hold the packed rows themselves.
        out.data = Text(samples);
        break;
    case SampleCoding::Jbig2:
    case SampleCoding::Jbig2Typical:
    case SampleCoding::Jbig2Mmr: {
        const Jbig2Generic form = coding == SampleCoding::Jbig2Mmr ? Jbig2Generic::Mmr
                                  : coding == SampleCoding::Jbig2Typical
                                      ? Jbig2Generic::ArithmeticTypical
                                      : Jbig2Generic::Arithmetic;
        out.dict += " /Filter /JBIG2Decode";
        // JBIG2Decode gives black pixels out as 0, so the pixels coded as black have to be those
        // whose sample is 0.
        out.data = Text(Jbig2GenericPage(zeros, width, height, form));
        break;
    }
    case SampleCoding::Jbig2WithGlobals: {
        out.dict += " /Filter /JBIG2Decode";
        const Jbig2Symbols coded = Jbig2SymbolPage(zeros, width, height);
        out.data = Text(coded.page);
        // Non-empty globals are what makes ImageEntries add the reference to them.
        out.globals = Text(coded.globals);
        break;
    }
    }
    return out;
}

// `globalsObject` matters only when the picture has globals: 7 adds "/JBIG2Globals 7 0 R". With
// neither parameters nor globals, /DecodeParms is left out altogether.
std::string ImageEntries(const CodedPicture& picture, int globalsObject) {
    std::string parms = picture.decodeParms;
    if (!picture.globals.empty())
        parms += " /JBIG2Globals " + std::to_string(globalsObject) + " 0 R";
    return picture.dict + (parms.empty() ? "" : " /DecodeParms << " + parms + " >>");
}
