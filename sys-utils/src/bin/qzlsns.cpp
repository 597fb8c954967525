// lsns: every namespace in use, once, with the first process found in it.
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/namespace_list.hpp"

namespace {
constexpr std::string_view kCommand = "lsns";

struct Args {
  std::optional<std::string> ns_type;  // both accepted and without effect
  bool json = false;
};
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "List namespaces")
      .value(args.ns_type,
             {.id = "ns_type", .short_name = 't', .long_name = "type", .help = "Namespace type filter"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON"})
      .parse(argc, argv);

  fenko::out_str(fenko::sys_utils::ns::namespace_header());
  fenko::sys_utils::ns::list_namespaces("/proc", [](const fenko::sys_utils::ns::NamespaceRow& row) {
    fenko::out_str(fenko::sys_utils::ns::namespace_row_text(row));
  });
  return 0;
}
