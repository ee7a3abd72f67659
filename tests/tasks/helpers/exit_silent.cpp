// Fails without a word.
int main() {
    return 7;
}
