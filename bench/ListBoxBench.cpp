// A list box filled line by line, as the list of settings sets is: n lines added to an emptied
// list that stands on a shown form.

#include "BenchApplication.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_ListBoxFill(benchmark::State& state) {
    NeedApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 400);
    auto* list = new TListBox(&form);
    list->Parent = &form;
    list->SetBounds(37, 48, 121, 331);
    form.Show();
    const int n = int(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("band " + std::to_string(i));
    for (auto _ : state) {
        list->Items->Clear();
        for (const std::string& name : names)
            list->Items->Add(name);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListBoxFill)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
