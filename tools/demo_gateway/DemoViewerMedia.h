// What the demo's door viewer sends and stores, made when the demo starts: its moving test
// picture as H.264 (libavcodec's H.264 encoder, 640 x 480 Baseline, a key picture with its
// parameter sets every second), its doorbell chime as GSM (libgsm, 33-byte frames at
// 8000 Hz), the pictures of its alarms and visitors as JPEG, an alarm's picture archive (zip)
// and an alarm's video clip (MP4 with H.264).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <string>

namespace lintel::demo {

// `seconds` of the moving test picture at `fps` (an Annex-B stream); it loops seamlessly.
// Empty when no H.264 encoder is available.
std::string testPictureH264(int seconds = 10, int fps = 25, int width = 640, int height = 480);
// `seconds` of the doorbell chime as GSM frames (a multiple of 33 bytes).
std::string chimeGsm(int seconds = 10);
// An MP4 clip of the moving test picture (empty when it cannot be made).
QByteArray testClipMp4(int seconds = 3);
// A JPEG picture of the doorstep; `variant` moves the visitor and changes the light.
QByteArray doorstepJpeg(int variant, int width = 640, int height = 480);
// A zip archive holding the files given (name, bytes); empty when it cannot be made.
QByteArray zipArchive(const QList<QPair<QString, QByteArray>>& files);

}  // namespace lintel::demo
