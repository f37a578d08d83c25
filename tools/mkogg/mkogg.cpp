// bq_mkogg OUTPUT [--picture W H] [--frames N] [--fps F] [--no-audio] [--no-video]
//                 [--pattern] [--seconds S]
// Writes an Ogg file with a Theora track of N frames (picture W x H inside a frame padded to
// multiples of 16, the picture offset by 8 pixels where the padding allows) in the colours of
// clippalette.h, and a 440 Hz mono Vorbis tone at 22050 Hz as long as the video (or S seconds
// without video). --pattern draws a moving gradient with noise instead of flat colours.
#include "clippalette.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The defaults give a clip without any options: a 40 x 24 picture, 10 frames at 25 per second, so
// 0.4 seconds, with the tone. seconds is read only when video is off.
struct Options
{
    const char* output = nullptr;
    int width = 40, height = 24, frames = 10, fps = 25;
    bool audio = true, video = true, pattern = false;
    double seconds = 0.0;
};

// ok latches the first failed write: once false it stays false, later pages are skipped and main
// turns it into the exit code, so callers need no check after each page.
struct Writer
{
    FILE* file;
    bool ok = true;
    void Page(const ogg_page& page)
    {
        ok = ok &&
             std::fwrite(page.header, 1, page.header_len, file) ==
                 static_cast<size_t>(page.header_len) &&
             std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
    }
    // Forces out everything queued, even a page that is only partly filled. main needs this to end
    // a page after the headers and to write the rest of a stream at its end.
    void Flush(ogg_stream_state& stream)
    {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) > 0)
            Page(page);
    }
    // Writes just the pages libogg considers complete and leaves the remainder queued, so a Flush
    // must follow at the end or the last packets would stay in memory.
    void Pages(ogg_stream_state& stream)
    {
        ogg_page page;
        while (ogg_stream_pageout(&stream, &page) > 0)
            Page(page);
    }
};

std::uint8_t Clamp(double v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
}

// Uses the BT.601 weights with the limited range, luma 16 to 235. White gives 16 + 219 = 235 and
// neutral chroma 128; the palette's first colour, 200 40 40, gives 91, 104, 198.
void ToYCbCr(const std::uint8_t rgb[3], std::uint8_t out[3])
{
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    out[0] = Clamp(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
    out[1] = Clamp(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
    out[2] = Clamp(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
}

bool Parse(int argc, char** argv, Options& o)
{
    if (argc < 2)
        return false;
    o.output = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Checks that n more arguments follow. An option at the end without its value fails this,
        // matches no other branch and lands in the last else, which rejects the command line.
        auto need = [&](int n) { return i + n < argc; };
        if (a == "--picture" && need(2))
        {
            o.width = std::atoi(argv[++i]);
            o.height = std::atoi(argv[++i]);
        }
        else if (a == "--frames" && need(1))
        {
            o.frames = std::atoi(argv[++i]);
        }
        else if (a == "--fps" && need(1))
        {
            o.fps = std::atoi(argv[++i]);
        }
        else if (a == "--seconds" && need(1))
        {
            o.seconds = std::atof(argv[++i]);
        }
        else if (a == "--no-audio")
        {
            o.audio = false;
        }
        else if (a == "--no-video")
        {
            o.video = false;
        }
        else if (a == "--pattern")
        {
            o.pattern = true;
        }
        else
        {
            return false;
        }
    }
    // atoi gives 0 for text that is no number, so the tests for positive sizes, frames and rate
    // also turn away such arguments. At least one track must remain.
    return (o.audio || o.video) && o.width > 0 && o.height > 0 && o.frames > 0 && o.fps > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o))
    {
        std::fprintf(
            stderr,
            "usage: %s OUTPUT [--picture W H] [--frames N] [--fps F] [--no-audio] [--no-video] "
            "[--pattern] [--seconds S]\n",
            argv[0]);
        return 2;
    }
    Writer out{std::fopen(o.output, "wb")};
    if (!out.file)
    {
        std::perror(o.output);
        return 1;
    }

    // The 8 is added before rounding up to a multiple of 16 so that room for the offset remains:
    // width 40 gives (40 + 23) & ~15 = 48 and height 24 gives 32, so the picture starts at 8, 8.
    const int frameW = (o.width + 8 + 15) & ~15, frameH = (o.height + 8 + 15) & ~15;
    const int picX = frameW - o.width >= 8 ? 8 : 0, picY = frameH - o.height >= 8 ? 8 : 0;

    th_info ti;
    th_enc_ctx* enc = nullptr;
    ogg_stream_state vs{}, as{};
    if (o.video)
    {
        th_info_init(&ti);
        ti.frame_width = frameW;
        ti.frame_height = frameH;
        ti.pic_width = o.width;
        ti.pic_height = o.height;
        ti.pic_x = picX;
        ti.pic_y = picY;
        ti.fps_numerator = o.fps;
        ti.fps_denominator = 1;
        ti.aspect_numerator = ti.aspect_denominator = 1;
        ti.colorspace = TH_CS_UNSPECIFIED;
        ti.pixel_fmt = TH_PF_420;
        ti.quality = o.pattern ? 40 : 63;
        // Granule positions keep the frames since the last key frame in their low 6 bits, which
        // bounds the key-frame distance to 64.
        ti.keyframe_granule_shift = 6;
        enc = th_encode_alloc(&ti);
        if (!enc)
            return 1;
        // The serial numbers, 1 here and 2 for audio, must differ, because a reader tells the
        // tracks' pages in the shared file apart by them.
        ogg_stream_init(&vs, 1);
    }

    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    constexpr int kRate = 22050;
    if (o.audio)
    {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.1f) != 0)
            return 1;
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&as, 2);
    }

    // Headers: each stream's first packet on its own page first, then the rest.
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op, header[3];
    if (o.video)
    {
        if (th_encode_flushheader(enc, &tc, &op) <= 0)
            return 1;
        ogg_stream_packetin(&vs, &op);
        out.Flush(vs);
    }
    if (o.audio)
    {
        vorbis_analysis_headerout(&vd, &vc, &header[0], &header[1], &header[2]);
        ogg_stream_packetin(&as, &header[0]);
        out.Flush(as);
    }
    if (o.video)
    {
        while (th_encode_flushheader(enc, &tc, &op) > 0)
            ogg_stream_packetin(&vs, &op);
        out.Flush(vs);
    }
    if (o.audio)
    {
        ogg_stream_packetin(&as, &header[1]);
        ogg_stream_packetin(&as, &header[2]);
        out.Flush(as);
    }

    if (o.video)
    {
        std::vector<std::uint8_t> y(frameW * frameH), cb(frameW * frameH / 4),
            cr(frameW * frameH / 4);
        std::uint32_t noise = 12345;
        for (int k = 0; k < o.frames; ++k)
        {
            std::uint8_t colour[3], white[3];
            const std::uint8_t whiteRgb[3] = {255, 255, 255};
            ToYCbCr(kClipColours[k % 10], colour);
            ToYCbCr(whiteRgb, white);
            for (int row = 0; row < frameH; ++row)
                for (int col = 0; col < frameW; ++col)
                {
                    // Positions relative to the picture: they are negative in the padding to the
                    // left and above, which is filled like the rest but cannot hold the marker.
                    const int px = col - picX, py = row - picY;
                    const bool marker = px >= 0 && py >= 0 && px < kClipMarker && py < kClipMarker;
                    const std::uint8_t* c = marker ? white : colour;
                    std::uint8_t luma = c[0];
                    if (o.pattern)
                    {
                        noise = noise * 1664525u + 1013904223u;
                        // Luma stays within 16 + 127 + 15 = 158: the mask repeats the slope every
                        // 128 steps, negative padding positions included, and the shift leaves
                        // noise of 0 to 15. The marker's luma is replaced too.
                        luma = static_cast<std::uint8_t>(16 + ((px + 2 * py + 6 * k) & 127) +
                                                         (noise >> 28));
                    }
                    y[row * frameW + col] = luma;
                    if (row % 2 == 0 && col % 2 == 0)
                    {
                        const int at = (row / 2) * (frameW / 2) + col / 2;
                        cb[at] = o.pattern ? static_cast<std::uint8_t>(128 + ((px - k) & 31) - 16)
                                           : c[1];
                        cr[at] = o.pattern ? static_cast<std::uint8_t>(128 + ((py + k) & 31) - 16)
                                           : c[2];
                    }
                }
            th_ycbcr_buffer buffer;
            buffer[0] = {frameW, frameH, frameW, y.data()};
            buffer[1] = {frameW / 2, frameH / 2, frameW / 2, cb.data()};
            buffer[2] = {frameW / 2, frameH / 2, frameW / 2, cr.data()};
            if (th_encode_ycbcr_in(enc, buffer) != 0)
                return 1;
            // The flag is true for the last frame, so that the encoder ends the stream on its
            // final packet.
            while (th_encode_packetout(enc, k == o.frames - 1, &op) > 0)
                ogg_stream_packetin(&vs, &op);
            out.Pages(vs);
        }
        out.Flush(vs);
    }

    if (o.audio)
    {
        // 10 frames at 25 per second make 0.4 x 22050 = 8820 samples.
        const long samples =
            std::lround((o.video ? static_cast<double>(o.frames) / o.fps : o.seconds) * kRate);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(samples));
        for (long i = 0; i < samples; ++i)
            buffer[0][i] = 0.25f * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        vorbis_analysis_wrote(&vd, static_cast<int>(samples));
        // A count of 0 tells libvorbis that the input has ended; without it the last blocks would
        // not come out with the end-of-stream mark.
        vorbis_analysis_wrote(&vd, 0);
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1)
            {
                ogg_stream_packetin(&as, &op);
                out.Pages(as);
            }
        }
        out.Flush(as);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
        ogg_stream_clear(&as);
    }
    if (o.video)
    {
        th_encode_free(enc);
        th_info_clear(&ti);
        ogg_stream_clear(&vs);
    }
    th_comment_clear(&tc);
    // fclose writes out what stdio still buffers, so a full disk may show up only here and has to
    // count as a failure.
    const bool closed = std::fclose(out.file) == 0;
    return out.ok && closed ? 0 : 1;
}
