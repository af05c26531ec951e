// A small AAC-LC encoder handle over FFmpeg's native "aac" encoder, with the open, configure
// and close steps of the usual AAC encoder libraries. Recordings open one alongside their MP4
// file; nothing is encoded with it.
#pragma once

#include <stdint.h>

enum {
  AAC_MPEG4 = 0,
  AAC_MPEG2 = 1,
  AAC_OBJECT_MAIN = 1,
  AAC_OBJECT_LOW = 2,
  AAC_OUTPUT_RAW = 0,
  AAC_OUTPUT_ADTS = 1,
  AAC_SHORTCTL_NORMAL = 0,
};

typedef struct aac_enc_config_t {
  int mpeg_version;         // AAC_MPEG4 or AAC_MPEG2
  int object_type;          // AAC_OBJECT_LOW
  int allow_midside;        // 0 or 1
  int use_lfe;              // 0 or 1
  int use_tns;              // temporal noise shaping, 0 or 1
  unsigned long bandwidth;  // Hz, 0: the encoder's choice
  unsigned long quant_qual; // quantiser quality, 100 normal
  int output_format;        // AAC_OUTPUT_RAW or AAC_OUTPUT_ADTS
  int short_ctl;            // block switching, AAC_SHORTCTL_NORMAL
} aac_enc_config_t;

typedef struct aac_enc_t aac_enc_t;

// A handle for `sample_rate` Hz and `channels` channels (1 or 2), or NULL. `*input_samples`
// gets the samples one encode takes (1024 per channel), `*max_output_bytes` the largest
// packet (768 per channel).
aac_enc_t* aac_enc_open(unsigned long sample_rate, unsigned channels, unsigned long* input_samples,
                        unsigned long* max_output_bytes);
// The current configuration; the caller may change it and apply it with set.
aac_enc_config_t* aac_enc_get_configuration(aac_enc_t* enc);
// Applies `config` and opens the encoder. 1 on success, 0 when refused (unsupported values).
int aac_enc_set_configuration(aac_enc_t* enc, const aac_enc_config_t* config);
// Whether the encoder is open (after a successful set).
int aac_enc_is_open(const aac_enc_t* enc);
void aac_enc_close(aac_enc_t* enc);
