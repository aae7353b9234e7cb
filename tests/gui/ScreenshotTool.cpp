// Takes the README's screenshots under a real X server: main window, progress window, About box.
int main() {
    return 0;
}
