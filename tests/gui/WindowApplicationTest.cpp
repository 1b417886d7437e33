// The window mode's application, as the program makes it: an exception that
// an event handler lets through is reported, and the event loop goes on.
#include "WindowApplication.h"
#include "ControllerFixture.h"

#include <QStyleFactory>
#include <QTimer>

#include <cstdlib>
#include <stdexcept>

namespace {

using WindowApplicationTest = guitest::GuiFixture;

TEST_F(WindowApplicationTest, AnExceptionAnEventHandlerLetsThroughIsReportedAndTheLoopGoesOn)
{
    bool later = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("the timer failed"); });
    QTimer::singleShot(20, [&later] { later = true; });
    EXPECT_TRUE(guitest::waitFor([&later] { return later; }));
    EXPECT_EQ(dialogs.texts("error"), std::vector<std::string>({ "std::runtime_error: the timer failed" }));
    EXPECT_NE(dir.log().find("std::runtime_error: the timer failed"), std::string::npos);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    WindowApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
