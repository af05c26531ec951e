/*
 * Wraps an FFmpeg encoder context in a handle that is set up in two steps. Opening only checks and
 * records the stream's parameters; applying a configuration creates and opens the context, and can
 * be repeated to replace it. The handle owns both the configuration and the context until it is
 * closed.
 */
#include "viewer/video/aac_handle.h"

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

struct aac_enc_t {
  unsigned long sample_rate = 0;
  unsigned channels = 0;
  aac_enc_config_t config{};
  AVCodecContext* ctx = nullptr;
};

aac_enc_t* aac_enc_open(unsigned long sample_rate, unsigned channels, unsigned long* input_samples,
                        unsigned long* max_output_bytes) {
  if (sample_rate == 0 || channels < 1 || channels > 2) return nullptr;
  // Fails early when the linked FFmpeg has no such encoder.
  if (avcodec_find_encoder_by_name("aac") == nullptr) return nullptr;
  aac_enc_t* enc = new (std::nothrow) aac_enc_t;
  if (enc == nullptr) return nullptr;
  enc->sample_rate = sample_rate;
  enc->channels = channels;
  enc->config = aac_enc_config_t{AAC_MPEG4, AAC_OBJECT_LOW, 1, 0, 0, 0, 100, AAC_OUTPUT_ADTS, AAC_SHORTCTL_NORMAL};
  // Samples are counted over all channels: stereo gives 2048 samples and 1536 bytes.
  if (input_samples != nullptr) *input_samples = 1024ul * channels;
  if (max_output_bytes != nullptr) *max_output_bytes = 768ul * channels;
  return enc;
}

// Points into the handle, so it is valid until close. Edits reach the encoder only through the set
// call.
aac_enc_config_t* aac_enc_get_configuration(aac_enc_t* enc) { return enc != nullptr ? &enc->config : nullptr; }

// Builds the new context beside the old one, so a refusal leaves an open encoder in place.
int aac_enc_set_configuration(aac_enc_t* enc, const aac_enc_config_t* config) {
  if (enc == nullptr || config == nullptr) return 0;
  // The native encoder makes MPEG-4 AAC-LC (and Main); it has no LFE-only mono stream.
  if (config->object_type != AAC_OBJECT_LOW && config->object_type != AAC_OBJECT_MAIN) return 0;
  if (config->use_lfe) return 0;
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (codec == nullptr) return 0;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (ctx == nullptr) return 0;
  ctx->sample_rate = (int)enc->sample_rate;
  av_channel_layout_default(&ctx->ch_layout, (int)enc->channels);
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;  // the native encoder's only sample format
  ctx->profile = config->object_type == AAC_OBJECT_MAIN ? FF_PROFILE_AAC_MAIN : FF_PROFILE_AAC_LOW;
  // 16000 bit/s for mono, 32000 for stereo; `quant_qual` has no influence.
  ctx->bit_rate = 16000l * enc->channels;
  ctx->cutoff = (int)config->bandwidth;
  ctx->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  if (config->output_format == AAC_OUTPUT_RAW) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Sample rates the encoder does not support are refused here, as open only rejects 0.
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return 0;
  }
  if (enc->ctx != nullptr) avcodec_free_context(&enc->ctx);
  enc->ctx = ctx;
  // `config` may be the handle's own configuration, in which case this copies it onto itself.
  enc->config = *config;
  return 1;
}

int aac_enc_is_open(const aac_enc_t* enc) { return enc != nullptr && enc->ctx != nullptr; }

void aac_enc_close(aac_enc_t* enc) {
  if (enc == nullptr) return;
  if (enc->ctx != nullptr) avcodec_free_context(&enc->ctx);
  delete enc;
}
