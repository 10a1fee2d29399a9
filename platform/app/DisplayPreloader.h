#pragma once
// The display side of preloading: a progress bar on top of the stage while assets load.
// start() takes the bar away and fires onComplete.
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class Stage;
class Sprite;
class Bitmap;

class DisplayPreloader {
  public:
    // The stage must outlive the preloader.
    explicit DisplayPreloader(Stage* stage);
    ~DisplayPreloader();

    std::vector<std::function<void()>> onComplete;

    // Shows loaded / total (total 0 counts as done).
    void update(int loaded, int total);
    // The display has nothing to finish: removes the bar and fires onComplete, once.
    void start();
    bool showing() const;

  private:
    void layout();

    Stage* stage_;
    std::shared_ptr<Sprite> bar_;
    std::shared_ptr<Bitmap> track_;
    std::shared_ptr<Bitmap> fill_;
    double progress_ = 0;
    bool done_ = false;
};

}  // namespace plat
