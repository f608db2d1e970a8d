"""A natively implemented Python module that reduces Croatian words to their stems."""

__all__ = ["stem"]

def stem(word: str, mode: str = "aggressive") -> str:
    """Reduce one Croatian word to its stem.

    The spelling is repaired first: č, ć, š, ž and đ are restored in words
    typed in plain ASCII, and ekavian and ikavian forms become ijekavian.
    Then the punctuation ``! , . : ; ?`` is dropped, irregular forms are
    answered from a table, and at most one prefix and any number of
    suffixes are cut.

    mode:
        ``"aggressive"`` (the default) cuts more: a suffix goes where it
        leaves at least two, three or four characters, as the suffix sets.
        ``"conservative"`` cuts less: a suffix goes only where it leaves at
        least three characters, and irregular forms have a table of their
        own. Neither mode is the better one throughout, for search or for
        text analysis; the quality page of the documentation compares them.
        The mode is matched in any letter case; any other text means
        aggressive and is not an error.

    Raises:
        TypeError: ``word`` is missing or an argument is wrong (too many,
            unknown keyword, given twice), or ``word`` or ``mode`` is not a
            str (``None`` included).
        UnicodeEncodeError: ``word`` or ``mode`` holds a lone surrogate.
        MemoryError: memory ran out.

    A bug inside korvel raises ``InternalFault``, derived from
    BaseException. It is not an attribute of the module: catch
    BaseException and tell it by ``type(error).__name__ == "InternalFault"``.

    >>> stem("Najljepsih,")
    'ljepš'
    >>> stem("ljudi", mode="conservative")
    'čovjek'
    """
