// Cost of the binding QR picture and of turning an alarm-list reply into models.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include "viewer/Call/transportapi/KitModels.h"
#include "viewer/Call/transportapi/QRCodeGenerator.h"

static void BM_QRPicture480(benchmark::State& state) {
  // The payload is built before the loop, so the timing covers qrImageForString but not the making
  // of the string.
  const QString payload = QStringLiteral("someone@example.com;HomeNetwork-5G;a-long-wifi-password;0123456789abcdef");
  for (auto _ : state) benchmark::DoNotOptimize(QRCodeGenerator::qrImageForString(payload, 480));
}
BENCHMARK(BM_QRPicture480)->Unit(benchmark::kMicrosecond);

static void BM_AlarmListOf20(benchmark::State& state) {
  QJsonArray alarms;
  // Entries differ in aid (A0 to A19) and in time, which rises by one per entry; the other fields
  // are the same in all twenty.
  for (int i = 0; i < 20; ++i)
    alarms.append(QJsonObject{{"aid", QString("A%1").arg(i)}, {"fid", QJsonArray{"F1", "F2"}}, {"bid", "B1"},
                              {"uid", "D1"}, {"type", 1}, {"pvid", QJsonArray{"P1"}}, {"create", 1700000000000LL},
                              {"time", 1700000000123LL + i}});
  const QJsonObject reply{{"method", "almlist"}, {"offset", 0}, {"limit", 20}, {"max", 20}, {"alarms", alarms}};
  // The reply is built once above, so an iteration costs one fromJson over the 20 entries;
  // DoNotOptimize keeps the unused result from being dropped.
  for (auto _ : state) benchmark::DoNotOptimize(AlarmList::fromJson(reply));
}
BENCHMARK(BM_AlarmListOf20)->Unit(benchmark::kMicrosecond);
