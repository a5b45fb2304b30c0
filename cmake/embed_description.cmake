# Script: writes NAME.cpp, which holds the file XML byte for byte.
file(READ ${XML} bytes HEX)
string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${bytes}")
file(WRITE ${NAME}.cpp "#include \"producer/descriptions/descriptions.h\"

std::string_view kelcam2::${NAME}Description() {
    static constexpr char kText[] = \"${bytes}\";
    return {kText, sizeof kText - 1};
}
")
