// Reading a cloud history answer: JSON text to records, for answers of n rows (sensor
// columns, and lock columns with users and operations).
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqHistoryRecord.h"

namespace {

// Builds parallel columns in which index i of each array belongs to row i. Row 501, for example,
// gets time "1700030060", value 2001, user "4" and operation 3.
QByteArray answer(int rows, bool lock) {
  QJsonArray times, values, users, operations;
  for (int i = 0; i < rows; ++i) {
    // The sum is int arithmetic; at 20000 rows it peaks at 1701199940, still within 32 bits.
    times.append(QString::number(1700000000 + 60 * i));
    values.append(2000 + i % 500);
    users.append(QString::number(i % 7));
    operations.append(i % 6);
  }
  QJsonObject o{{"Time", times}, {"Value", values}, {"ErrorMsg", ""}};
  if (lock) {
    o.insert("UserID", users);
    o.insert("Operation", operations);
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void parseAndRead(benchmark::State& state, bool lock) {
  // Built once ahead of the loop, so generating the JSON stays out of the timing.
  const QByteArray body = answer(int(state.range(0)), lock);
  for (auto _ : state) {
    const auto parsed = LYHistoryManager::parseAnswer(body);
    auto records = ZqHistoryRecord::recordFromDictionary(parsed->toObject());
    benchmark::DoNotOptimize(records.data());
  }
  // Items are rows, so the reported rate is rows per second and compares across answer sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_SensorAnswer(benchmark::State& state) { parseAndRead(state, false); }
void BM_LockAnswer(benchmark::State& state) { parseAndRead(state, true); }

}  // namespace

// Each Arg is a row count, read back through state.range(0).
BENCHMARK(BM_SensorAnswer)->Arg(10)->Arg(1000)->Arg(20000);
BENCHMARK(BM_LockAnswer)->Arg(20)->Arg(200);
