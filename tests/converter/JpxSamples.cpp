/*
 * Codes interleaved 8-bit samples losslessly with OpenJPEG, as a bare codestream or a JP2 file,
 * wholly in memory. `EncodeJpx` splits the samples into one plane per component, sets the coder up
 * and runs it; the coder hands its output to the callbacks `Write`, `Skip` and `Seek`, which share
 * one `Output`. Error messages gather in a string through `Complain` and end up in the exception
 * thrown.
 */
#include "JpxSamples.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <openjpeg.h>

namespace {

// Where the coder writes: a growing buffer it may seek back in (a JP2 file's
// box lengths are filled in last).
struct Output {
    std::string bytes;
    size_t position = 0;
};

OPJ_SIZE_T Write(void* data, OPJ_SIZE_T size, void* user) {
    auto* out = static_cast<Output*>(user);
    // Grows only when the write passes the end, so that after a seek back the bytes are replaced
    // in place and the rest stays.
    if (out->bytes.size() < out->position + size)
        out->bytes.resize(out->position + size);
    std::memcpy(out->bytes.data() + out->position, data, size);
    out->position += size;
    return size;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
    auto* out = static_cast<Output*>(user);
    // A step back past the start is refused and leaves the position alone. A step past the end is
    // allowed: the next `Write` fills the gap with zeros.
    if (count < 0 && static_cast<size_t>(-count) > out->position)
        return -1;
    out->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(out->position) + count);
    return count;
}

OPJ_BOOL Seek(OPJ_OFF_T position, void* user) {
    if (position < 0)
        return OPJ_FALSE;
    static_cast<Output*>(user)->position = static_cast<size_t>(position);
    return OPJ_TRUE;
}

void Complain(const char* message, void* user) {
    *static_cast<std::string*>(user) += message;
}

// Levels of the wavelet: as many as OpenJPEG's default, fewer where a tile
// is too small for them (each level halves it).
int Resolutions(int width, int height, int tileSize) {
    int side = std::min(width, height);
    if (tileSize > 0)
        side = std::min(side, tileSize);
    // Counts resolutions, one more than the halvings. A side of 203 reaches the limit of 6, as 203
    // >> 5 is still 6; tiles of 8 stop at 4, as 8 >> 4 is 0; a side of 1 gives 1.
    int levels = 1;
    while (levels < 6 && (side >> levels) > 0)
        ++levels;
    return levels;
}

} // namespace

std::string EncodeJpx(const std::vector<uint8_t>& samples, int width, int height, int components,
                      const JpxForm& form) {
    // `components` includes the opacity, so 2 or 4 are valid only with `form.alpha`, and 1 or 3
    // only without it.
    const int colours = components - (form.alpha ? 1 : 0);
    if ((colours != 1 && colours != 3) || samples.size() != size_t(width) * height * components)
        throw std::runtime_error("EncodeJpx: samples do not fit the form");

    std::vector<opj_image_cmptparm_t> parts(static_cast<size_t>(components));
    for (opj_image_cmptparm_t& part : parts) {
        part = {};
        part.dx = part.dy = 1;
        part.w = static_cast<OPJ_UINT32>(width);
        part.h = static_cast<OPJ_UINT32>(height);
        part.prec = 8;
        part.sgnd = 0;
    }
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> image(
        opj_image_create(static_cast<OPJ_UINT32>(components), parts.data(),
                         colours == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB),
        opj_image_destroy);
    if (!image)
        throw std::runtime_error("EncodeJpx: no image");
    // The image's extent on the reference grid, which opj_image_create does not take from the
    // component sizes; the coder lays out its tiles by it.
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    for (int c = 0; c < components; ++c) {
        OPJ_INT32* plane = image->comps[c].data;
        for (size_t i = 0; i < size_t(width) * height; ++i)
            plane[i] = samples[i * components + size_t(c)];
    }
    // Opacity is the last sample of each pixel. The mark makes a JP2 file declare that channel as
    // opacity; a bare codestream has no place for it.
    if (form.alpha)
        image->comps[components - 1].alpha = 1;

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One layer without a rate: every bit plane, the reversible wavelet.
    parameters.tcp_numlayers = 1;
    // A rate of 0 sets no size limit, so no coded data is dropped.
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 0;
    // The colour transform works on the first three components together, so gray must go without
    // it; opacity is never mixed in.
    parameters.tcp_mct = colours == 3 ? 1 : 0;
    parameters.numresolution = Resolutions(width, height, form.tileSize);
    if (form.tileSize > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = form.tileSize;
    }

    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(
        opj_create_compress(form.jp2File ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K), opj_destroy_codec);
    std::string complaints;
    opj_set_error_handler(codec.get(), Complain, &complaints);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        throw std::runtime_error("EncodeJpx: setup failed: " + complaints);

    Output out;
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE), opj_stream_destroy);
    // No release function is passed, as `out` belongs to this function; being declared before the
    // stream, it also outlives it.
    opj_stream_set_user_data(stream.get(), &out, nullptr);
    opj_stream_set_write_function(stream.get(), Write);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);
    // The three calls must run in this order, and `out.bytes` is complete only once the last has
    // succeeded.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("EncodeJpx: coding failed: " + complaints);
    return out.bytes;
}
