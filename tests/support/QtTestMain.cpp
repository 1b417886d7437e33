// The main of the window tests: a real QApplication on the offscreen platform
// at 96 dpi, the Fusion style and the program's fonts, then GoogleTest.
#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
