// The animated WebP writer: the file it makes decodes (libwebp's demuxer) to the frames it was
// given, at their size, with their timestamps and, within lossy compression's error, their
// colours; frames of another size and a clip without frames are refused.
#include <gtest/gtest.h>

#include <webp/demux.h>

#include <cstdlib>
#include <vector>

#include "engine/platform/AnimatedWebp.h"

namespace bq {
namespace {

Image Solid(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  Image image(width, height, 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = image.Pixel(x, y);
      pixel[0] = red;
      pixel[1] = green;
      pixel[2] = blue;
    }
  }
  return image;
}

struct DecodedFrame {
  int timestampMs;
  std::uint8_t rgba[4];  // the centre pixel
};

std::vector<DecodedFrame> Decode(const std::vector<std::uint8_t>& bytes, int* width, int* height) {
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  std::vector<DecodedFrame> frames;
  if (!decoder) return frames;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  *width = static_cast<int>(info.canvas_width);
  *height = static_cast<int>(info.canvas_height);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    DecodedFrame frame{timestamp, {}};
    const std::uint8_t* centre = pixels + ((*height / 2) * *width + *width / 2) * 4;
    for (int channel = 0; channel < 4; ++channel) frame.rgba[channel] = centre[channel];
    frames.push_back(frame);
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}

TEST(AnimatedWebp, DecodesToTheFramesItWasGiven) {
  struct Shown {
    std::uint8_t red, green, blue;
    int timestampMs;
  };
  const Shown shown[] = {{200, 40, 40, 0}, {40, 200, 40, 83}, {40, 40, 200, 166}};
  AnimatedWebp clip(64, 48, 80);
  for (const Shown& frame : shown) {
    ASSERT_TRUE(clip.AddFrame(Solid(64, 48, frame.red, frame.green, frame.blue), frame.timestampMs));
  }
  EXPECT_EQ(clip.FrameCount(), 3);
  auto bytes = clip.Finish(250);
  ASSERT_TRUE(bytes) << bytes.ErrorMessage();

  int width = 0;
  int height = 0;
  std::vector<DecodedFrame> frames = Decode(bytes.Value(), &width, &height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  ASSERT_EQ(frames.size(), 3u);
  // The decoder gives each frame's end time: the next frame's start, the clip's end for the last.
  const int ends[] = {83, 166, 250};
  for (std::size_t index = 0; index < frames.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(frames[index].timestampMs, ends[index]);
    EXPECT_NEAR(frames[index].rgba[0], shown[index].red, 12);
    EXPECT_NEAR(frames[index].rgba[1], shown[index].green, 12);
    EXPECT_NEAR(frames[index].rgba[2], shown[index].blue, 12);
  }
}

TEST(AnimatedWebp, RefusesFramesOfAnotherSizeAndAnEmptyClip) {
  AnimatedWebp clip(32, 32, 70);
  EXPECT_FALSE(clip.AddFrame(Solid(31, 32, 0, 0, 0), 0));
  EXPECT_FALSE(clip.Finish(100)) << "no frame was taken";
  AnimatedWebp none(0, 10, 70);
  EXPECT_FALSE(none.AddFrame(Solid(0, 10, 0, 0, 0), 0));
}

}  // namespace
}  // namespace bq
