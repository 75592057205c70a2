/*
 * Replays a display list into a MuPDF device that draws nothing and only takes notes. Image
 * callbacks raise the largest depth seen and keep the first image if it is opaque; the other
 * callbacks set here count a further mark. After the replay, the kept image is handed out only if
 * it was the single image and no other mark was counted. The depth is reported either way.
 */
#include "PageProbe.h"

#include <algorithm>

namespace {

// The fz_device must stay the first member, because MuPDF passes the callbacks a pointer to it
// that is cast back to the whole struct. MuPDF allocates a derived device zeroed, so the counts
// start at 0 and the image at null.
struct ProbeDevice {
    fz_device super;
    int maxBits;
    int images;
    int otherMarks;
    fz_image* image; // the first image drawn, kept
    fz_matrix imageCtm;
};

ProbeDevice* Probe(fz_device* dev) {
    return reinterpret_cast<ProbeDevice*>(dev);
}

// An 8-bit RGB image gives 8 * 3 = 24. A 1-bit RGB image gives 3, so it does not pass as a 1-bit
// image.
int ImageBits(fz_context* ctx, const fz_image* image) {
    if (image->imagemask)
        return 1;
    const int components = image->colorspace ? fz_colorspace_n(ctx, image->colorspace) : 1;
    return image->bpc * components;
}

void OtherMark(fz_device* dev) {
    Probe(dev)->otherMarks++;
}

void FillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params) {
    ProbeDevice* probe = Probe(dev);
    probe->maxBits = std::max(probe->maxBits, ImageBits(ctx, image));
    // The count rises even when the image is refused, so after a translucent first image a second
    // one cannot take its place. The extra reference keeps the image alive beyond this callback.
    if (++probe->images == 1 && alpha == 1.0f) {
        probe->image = fz_keep_image(ctx, image);
        probe->imageCtm = ctm;
    } else {
        probe->otherMarks++;
    }
}

// A mask painted in a colour that a threshold to black and white makes
// black; any other paint is left to drawing.
bool PaintsBlack(fz_context* ctx, fz_colorspace* colorspace, const float* color,
                 fz_color_params params) {
    if (!colorspace || !color)
        return false;
    float gray = 1;
    fz_convert_color(ctx, colorspace, color, fz_device_gray(ctx), &gray, nullptr, params);
    // Gray runs from 0 for black to 1 for white: a mask painted at 0.2 counts as black, one at 0.5
    // does not.
    return gray <= 0.25f;
}

void FillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
                   fz_colorspace* colorspace, const float* color, float alpha,
                   fz_color_params params) {
    ProbeDevice* probe = Probe(dev);
    // A mask counts as 1 bit whatever its colour, so a red one alone does not make the page a
    // colour page.
    probe->maxBits = std::max(probe->maxBits, 1);
    if (++probe->images == 1 && alpha == 1.0f && PaintsBlack(ctx, colorspace, color, params)) {
        probe->image = fz_keep_image(ctx, image);
        probe->imageCtm = ctm;
    } else {
        probe->otherMarks++;
    }
}

// A clip through a mask counts towards the depth but not as an image. As another mark, it rules
// out taking a sole image.
void ClipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_rect) {
    Probe(dev)->maxBits = std::max(Probe(dev)->maxBits, 1);
    OtherMark(dev);
}

// This and the callbacks that follow ignore what is drawn and where. Clips, masks and groups count
// as well, since they can change how an image shows.
void FillPath(fz_context*, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace*,
              const float*, float, fz_color_params) {
    OtherMark(dev);
}
void StrokePath(fz_context*, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params) {
    OtherMark(dev);
}
void ClipPath(fz_context*, fz_device* dev, const fz_path*, int, fz_matrix, fz_rect) {
    OtherMark(dev);
}
void ClipStrokePath(fz_context*, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix,
                    fz_rect) {
    OtherMark(dev);
}
void FillText(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_colorspace*, const float*,
              float, fz_color_params) {
    OtherMark(dev);
}
void StrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix,
                fz_colorspace*, const float*, float, fz_color_params) {
    OtherMark(dev);
}
void ClipText(fz_context*, fz_device* dev, const fz_text*, fz_matrix, fz_rect) {
    OtherMark(dev);
}
void ClipStrokeText(fz_context*, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix,
                    fz_rect) {
    OtherMark(dev);
}
void FillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) {
    OtherMark(dev);
}
void BeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*,
               fz_color_params) {
    OtherMark(dev);
}
void BeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float) {
    OtherMark(dev);
}
int BeginTile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
    OtherMark(dev);
    // 0 tells MuPDF that the tile is not cached, so its content is replayed and reaches the other
    // callbacks.
    return 0;
}

// Gives back the reference taken when an image was kept; MuPDF accepts null here when there was
// none.
void DropProbe(fz_context* ctx, fz_device* dev) {
    fz_drop_image(ctx, Probe(dev)->image);
}

// Callbacks left unset, such as those that end a clip or a group, are skipped by MuPDF.
fz_device* NewProbeDevice(fz_context* ctx) {
    ProbeDevice* probe = fz_new_derived_device(ctx, ProbeDevice);
    probe->super.drop_device = DropProbe;
    probe->super.fill_path = FillPath;
    probe->super.stroke_path = StrokePath;
    probe->super.clip_path = ClipPath;
    probe->super.clip_stroke_path = ClipStrokePath;
    probe->super.fill_text = FillText;
    probe->super.stroke_text = StrokeText;
    probe->super.clip_text = ClipText;
    probe->super.clip_stroke_text = ClipStrokeText;
    probe->super.fill_shade = FillShade;
    probe->super.fill_image = FillImage;
    probe->super.fill_image_mask = FillImageMask;
    probe->super.clip_image_mask = ClipImageMask;
    probe->super.begin_mask = BeginMask;
    probe->super.begin_group = BeginGroup;
    probe->super.begin_tile = BeginTile;
    // Invisible text (an OCR layer) changes no pixel, so ignore_text stays unset.
    return &probe->super;
}

} // namespace

PageProbe ProbePage(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_cookie* cookie) {
    auto device = MuNew<MuDevice>(ctx, [&] { return NewProbeDevice(ctx); });
    // The infinite rectangle keeps items outside the page from being culled, so they are counted
    // too. An abandoned replay leaves partial counts, and the caller must check the cookie before
    // using the result.
    RunDisplayList(ctx, list, device.get(), ctm, fz_infinite_rect, cookie);

    ProbeDevice* probe = Probe(device.get());
    PageProbe result;
    result.maxBitsPerPixel = probe->maxBits;
    if (probe->images == 1 && probe->otherMarks == 0 && probe->image) {
        // A second reference for the result, because the device drops its own when it is destroyed
        // at the end of this function.
        result.soleImage = MuImage(ctx, fz_keep_image(ctx, probe->image));
        result.imageCtm = probe->imageCtm;
    }
    return result;
}
