/*
 * Compresses raw RGB or RGBA frames into one animated WebP held in memory. A constructor cannot
 * return an error, so a bad size or a failed start leaves the encoder pointer null, and AddFrame
 * and Finish report it. Frames go in first; Finish then closes the timeline and copies out the
 * assembled bytes.
 */
#include "engine/platform/AnimatedWebp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <fmt/format.h>

namespace bq {

struct AnimatedWebp::Encoder {
  WebPAnimEncoder* encoder = nullptr;
  ~Encoder() {
    if (encoder) WebPAnimEncoderDelete(encoder);
  }
};

AnimatedWebp::AnimatedWebp(int width, int height, float quality)
    : encoder_(std::make_unique<Encoder>()), width_(width), height_(height), quality_(quality) {
  WebPAnimEncoderOptions options;
  if (width <= 0 || height <= 0 || !WebPAnimEncoderOptionsInit(&options)) return;
  // Plays on in a loop, as shared clips do; keyframes now and then keep a seek cheap.
  options.anim_params.loop_count = 0;
  options.kmax = 25;
  encoder_->encoder = WebPAnimEncoderNew(width, height, &options);
}

AnimatedWebp::~AnimatedWebp() = default;

Status AnimatedWebp::AddFrame(const Image& frame, int timestampMs) {
  if (!encoder_->encoder) return Error{"the WebP encoder did not start"};
  if (frame.width != width_ || frame.height != height_ || (frame.channels != 3 && frame.channels != 4)) {
    return Error{fmt::format("a frame of {}x{} with {} channels does not fit the {}x{} clip", frame.width, frame.height,
                             frame.channels, width_, height_)};
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) return Error{"the WebP encoder's settings did not start"};
  config.quality = quality_;
  config.method = 4;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return Error{"the WebP picture did not start"};
  // Set before the import, so that the pixels land in the ARGB buffer the animation encoder works
  // on instead of being converted to YUV first.
  picture.use_argb = 1;
  picture.width = width_;
  picture.height = height_;
  // Bytes per row, with rows packed without padding: 640 pixels of RGBA give 2560.
  const int stride = width_ * frame.channels;
  const int imported = frame.channels == 3 ? WebPPictureImportRGB(&picture, frame.pixels.data(), stride)
                                           : WebPPictureImportRGBA(&picture, frame.pixels.data(), stride);
  if (!imported) {
    WebPPictureFree(&picture);
    return Error{"the frame could not be handed to the WebP encoder"};
  }
  const int added = WebPAnimEncoderAdd(encoder_->encoder, &picture, timestampMs, &config);
  // Freed before the result is checked, so success and failure both release the pixels.
  WebPPictureFree(&picture);
  if (!added) return Error{fmt::format("WebP: {}", WebPAnimEncoderGetError(encoder_->encoder))};
  ++frames_;
  return Success();
}

Result<std::vector<std::uint8_t>> AnimatedWebp::Finish(int endTimestampMs) {
  if (!encoder_->encoder) return Error{"the WebP encoder did not start"};
  if (frames_ == 0) return Error{"a clip without frames"};
  // A null frame only marks the end time: with frames at 0 and 40 ms and an end of 80, the last
  // one lasts 40 ms.
  if (!WebPAnimEncoderAdd(encoder_->encoder, nullptr, endTimestampMs, nullptr)) {
    return Error{fmt::format("WebP: {}", WebPAnimEncoderGetError(encoder_->encoder))};
  }
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_->encoder, &data)) {
    return Error{fmt::format("WebP: {}", WebPAnimEncoderGetError(encoder_->encoder))};
  }
  // Copied because WebPDataClear frees the library's buffer.
  std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return bytes;
}

}  // namespace bq
