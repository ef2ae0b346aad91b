// A megabyte pasted into a password field on the 4.7-inch phone, then one
// frame of the field at 2x (layout, drawing and render): the paste is cut to
// the field's bound and only the bullets in view are laid out, so the whole
// must fit in one 60 Hz frame (an error past it). Without letter spacing and
// with the 4 points the sign-in screens' password fields use, which draws
// each bullet alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ReferenceCard.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform::graphics;

constexpr Size kPhone{375, 667};
constexpr double kFrameSeconds = 1.0 / 60;

void PasteAMegabyteIntoASecureField(benchmark::State& state) {
  const auto previous = platform::ui::DeviceProfile::install(platform::ui::DeviceProfile::phone4Point7Inch());
  {
    auto window = platform::ui::Window::create();
    window->setBackgroundColor(Color::white());
    auto field = platform::ui::TextField::create(Rect::make(20, 100, 335, 40));
    field->setSecureTextEntry(true);
    field->setKerning(static_cast<double>(state.range(0)));
    window->addSubview(field);
    window->makeKeyAndVisible();
    field->becomeFirstResponder();
    const std::string pasted(1 << 20, 'p');
    auto frame = [&] {
      platform::ui::View::preparePassesForRendering(*window);
      auto canvas = CairoContext::imageContext(kPhone, 2);
      platform::ui::Renderer::renderInContext(*window->layer(), *canvas.value(), platform::ui::currentMediaTime(), 2);
      benchmark::DoNotOptimize(canvas);
    };
    // The field shown with a few bullets before timing: a fresh process's
    // first frame opens the fonts, which the paste does not pay for, and a
    // lone cold first iteration would be the whole judged run.
    field->insertText("typed");
    frame();
    double seconds = 0;
    for (auto _ : state) {
      field->setText({});
      seconds += bench::secondsOf([&] {
        field->insertText(pasted);
        frame();
      });
    }
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = perFrame * 1e3;
    if (field->text().size() != platform::ui::TextField::kMaxLength) state.SkipWithError("the paste was not cut");
    if (perFrame > kFrameSeconds) state.SkipWithError("a pasted megabyte took more than one 60 Hz frame");
    field->resignFirstResponder();
  }
  platform::ui::DeviceProfile::install(previous);
}
BENCHMARK(PasteAMegabyteIntoASecureField)->ArgName("kerning")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
