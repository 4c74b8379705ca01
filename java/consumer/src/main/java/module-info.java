/** The library is required by its module name, which its jar's manifest gives. */
module com.example.consumer {
    requires com.qel.corvane.incoming;
}
