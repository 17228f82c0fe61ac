// The start-up benchmark's floor: a main that does nothing. Built twice, once
// linked with Qt Widgets alone and once with every library the application
// loads, so the two differ only in the libraries loaded and relocated (and
// their static initialisers) before main.
int main() {
    return 0;
}
