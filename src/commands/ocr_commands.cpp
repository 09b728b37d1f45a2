#include "commands/ocr_commands.hpp"

#include <algorithm>
#include <thread>

#include "commands/args.hpp"
#include "ocr/ocr.hpp"

namespace orvane::commands {
namespace {

// Recognition runs of every call share one queue, one run per core, apart from
// the worker pool: long documents never keep fonts, pictures or file reads waiting.
// Never destroyed, as the helpers it waits on end with the process.
const ocr::Queue& recognition_queue() {
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  static auto* pool = new WorkerPool(cores);
  static const ocr::Queue queue{[](ocr::Job job) { pool->spawn(std::move(job)); }, cores};
  return queue;
}

}  // namespace

void cmd_recognize_text(const CommandCall& call, CommandContext&, Answer answer) {
  auto b64 = arg_text(call, "b64");
  if (!b64) return answer(fail(b64.error()));
  auto pdf = arg_bool(call, "pdf");
  if (!pdf) return answer(fail(pdf.error()));
  ocr::recognize_text(*b64, *pdf, recognition_queue(), [answer = std::move(answer)](Result<ocr::Pages> pages) {
    answer(commands::answer(std::move(pages)));
  });
}

}  // namespace orvane::commands
