// EncWavPcmThread: placeholder until the PCM engine lands.
#include "engines/Engines.h"

namespace vlk {
void EncWavPcmThread(ConversionTask* task) {
    task->running.store(0);
}
}  // namespace vlk
