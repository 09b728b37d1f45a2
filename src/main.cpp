// Orvane's native host.
#include "run/run.hpp"

int main(int argc, char** argv) {
  orvane::run::run_app(argc, argv);
  return 0;
}
